/*
 * Keeps the input of the round under way in a static buffer that both fault paths print: the
 * process-wide exception filter, and the call a program makes once the drawing host has caught a
 * fault itself. ReportFaultsTo belongs before the first round, since it both stores the failure
 * file's name and installs the filter. A run without faults ends in the footprint comparison,
 * which writes any growth to that same failure file.
 */
#include "soak_run.h"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gauge_module.h"

namespace {

// Fixed storage, so that the fault handler touches no heap.
char g_input[1024] = "before the first round";
// Empty means that no failure file was named, and reports go to standard error alone.
char g_failure_file[MAX_PATH] = "";

void WriteAll(HANDLE file, const char* text) {
    DWORD written = 0;
    WriteFile(file, text, DWORD(std::strlen(text)), &written, nullptr);
}

// Writes `what` and the current input to standard error and to the failure file.
void ReportFault(const char* what) {
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), what);
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), g_input);
    WriteAll(GetStdHandle(STD_ERROR_HANDLE), "\n");
    if (g_failure_file[0] == '\0') return;
    // CREATE_ALWAYS empties an existing file, so it holds the latest report and nothing older.
    HANDLE file = CreateFileA(g_failure_file, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    WriteAll(file, what);
    WriteAll(file, g_input);
    WriteAll(file, "\n");
    CloseHandle(file);
}

// A fault the drawing host's guard did not catch (one in the host itself): the process would end.
LONG WINAPI OnUnhandledException(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    char line[256];
    std::snprintf(line, sizeof line, "fault: exception 0x%08lx at %p, not caught, during: ", record.ExceptionCode,
                  record.ExceptionAddress);
    ReportFault(line);
    // Ends the process without running destructors or exit handlers, which could fault again in
    // the state the exception left.
    TerminateProcess(GetCurrentProcess(), 3);
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

void SetCurrentInput(const std::string& words) {
    // Input beyond 1023 characters is cut but still terminated, so the strlen in WriteAll stops
    // inside the buffer.
    std::snprintf(g_input, sizeof g_input, "%s", words.c_str());
}

void ReportFaultsTo(const std::string& failure_file) {
    std::snprintf(g_failure_file, sizeof g_failure_file, "%s", failure_file.c_str());
    SetUnhandledExceptionFilter(OnUnhandledException);
}

int ReportModuleFault(const std::string& fault) {
    ReportFault(("fault: " + fault + ", during: ").c_str());
    return 3;
}

bool ParseSoakArguments(int argc, char** argv, bool takes_seed, SoakArguments& arguments) {
    // Counts the program's name: with a seed, argc may be 4 or 5, and argv[4] is the failure file.
    const int fixed = takes_seed ? 4 : 3;
    char* end = nullptr;
    bool ok = argc == fixed || argc == fixed + 1;
    if (ok) {
        arguments.module = argv[1];
        arguments.count = std::strtol(argv[2], &end, 10);
        // "100x" stops at the x and is refused. With a count of 2, SettledAfter gives 1, so the
        // two footprints come from different rounds.
        ok = *end == '\0' && arguments.count >= 2;
    }
    if (ok && takes_seed) {
        arguments.seed = unsigned(std::strtoul(argv[3], &end, 10));
        ok = *end == '\0';
    }
    if (ok && argc == fixed + 1) arguments.failure_file = argv[fixed];
    if (!ok)
        std::fprintf(stderr, "usage: %s MODULE COUNT%s [FAILURE_FILE]   (COUNT at least 2)\n", argv[0],
                     takes_seed ? " SEED" : "");
    return ok;
}

std::string ResolvedModule(const std::string& given) {
    // "tarvik.gau" is looked up, while ".\tarvik.gau" or "C:tarvik.gau" is used as given.
    if (given.find_first_of("/\\:") == std::string::npos) return ModulePath(given.c_str());
    return given;
}

int ReportFootprints(const char* program, const std::string& what, long settled_after, const Footprint& settled,
                     const Footprint& end, double seconds, const std::string& failure_file) {
    std::string growth = FootprintGrowth(settled, end, kMemorySlack);
    std::printf("%s: %s in %.1f s; after %ld: %s; at the end: %s; %s\n", program, what.c_str(), seconds, settled_after,
                Describe(settled).c_str(), Describe(end).c_str(), growth.empty() ? "nothing grew" : "GREW");
    if (growth.empty()) return 0;
    std::fprintf(stderr, "%s: %s: grew after the first %ld:\n%s", program, what.c_str(), settled_after, growth.c_str());
    if (!failure_file.empty()) {
        if (FILE* file = std::fopen(failure_file.c_str(), "w")) {
            std::fprintf(file, "%s: %s: grew after the first %ld:\n%s", program, what.c_str(), settled_after, growth.c_str());
            std::fclose(file);
        }
    }
    return 1;
}
