/*
 * Starts a program with its standard output and error on one pipe and gathers the text while it
 * runs. RunProgram polls the process every 5 ms and empties the pipe between waits, so that a full
 * pipe cannot block the program, then takes its exit status. When the pipe or the process cannot
 * be made, the output says which and the status keeps its initial value.
 */
#include "child_process.h"

#include "windows_command_line.h"

std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    // The + 1 keeps the trailing separator, so a file name can be appended directly.
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

std::string CommandLine(const std::string& program, const std::vector<std::string>& args) {
    return WindowsCommandLine(program, args);
}

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args) {
    std::string command = CommandLine(program, args);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    ProgramRun run;
    if (!CreatePipe(&read_end, &write_end, &inherit, 0)) {
        run.output = "CreatePipe failed";
        return run;
    }
    // Both ends were created inheritable; this leaves only the write end to pass to the child.
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        CloseHandle(read_end);
        CloseHandle(write_end);
        run.output = "CreateProcess failed for " + command;
        return run;
    }
    CloseHandle(write_end);
    // Read until the program has ended, not until the pipe is closed: a program that is the first to
    // need Wine's desktop starts it, and the desktop, which stays, inherits the program's handles,
    // the pipe's write end among them.
    char buffer[4096];
    // ReadFile would block on an empty pipe, so PeekNamedPipe first asks whether bytes are
    // waiting.
    auto drain = [&] {
        DWORD waiting = 0, got = 0;
        while (PeekNamedPipe(read_end, nullptr, 0, nullptr, &waiting, nullptr) && waiting > 0 &&
               ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
            run.output.append(buffer, got);
    };
    while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT) drain();
    // Takes what was written between the last drain and the exit.
    drain();
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return run;
}
