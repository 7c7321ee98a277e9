// gauge-preview run as its own process, as a person runs it: what it writes for a good command
// line, and for each kind of bad one the exit status, the message, and that no file was written.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "drawing_png.h"
#include "drawn_gauge.h"

namespace {

struct CommandRun {
    DWORD status = 0xFFFFFFFF;
    std::string output;  // standard output and standard error together
};

std::string BinFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1);
}

// One argument as the C runtime's command-line parser reads it back: backslashes are doubled where
// a quote follows them, the argument's own closing quote included.
std::string Quote(const std::string& arg) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

CommandRun RunPreview(const std::vector<std::string>& args) {
    std::string command = Quote(BinFolder() + "gauge-preview.exe");
    for (const std::string& arg : args) command += " " + Quote(arg);
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    HANDLE read_end = nullptr, write_end = nullptr;
    CreatePipe(&read_end, &write_end, &inherit, 0);
    SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = startup.hStdError = write_end;
    PROCESS_INFORMATION process{};
    CommandRun run;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                        &startup, &process)) {
        run.output = "CreateProcess failed for " + command;
        return run;
    }
    CloseHandle(write_end);
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(read_end, buffer, sizeof buffer, &got, nullptr) && got > 0)
        run.output.append(buffer, got);
    WaitForSingleObject(process.hProcess, INFINITE);
    GetExitCodeProcess(process.hProcess, &run.status);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    CloseHandle(read_end);
    return run;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void WriteFile(const std::string& path, const std::string& content) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    ::WriteFile(file, content.data(), DWORD(content.size()), &wrote, nullptr);
    CloseHandle(file);
}

std::string ReadFile(const std::string& path) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    std::string content(1 << 20, '\0');
    DWORD got = 0;
    ::ReadFile(file, content.data(), DWORD(content.size()), &got, nullptr);
    CloseHandle(file);
    content.resize(got);
    return content;
}

// Every file in `folder` but the ones named.
std::vector<std::string> OtherFiles(const std::string& folder, const std::vector<std::string>& known) {
    std::vector<std::string> others;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA((folder + "*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return others;
    do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return others;
}

class PreviewCommand : public testing::Test {
protected:
    void SetUp() override {
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        folder = std::string(temp) + "gauge-preview-test-" + std::to_string(GetCurrentProcessId()) + "\\";
        CreateDirectoryA(folder.c_str(), nullptr);
        output = folder + "out.png";
        WriteFile(folder + "notes.txt", "not a library\n");
    }
    void TearDown() override {
        for (const std::string& name : OtherFiles(folder, {})) DeleteFileA((folder + name).c_str());
        RemoveDirectoryA(folder.c_str());
    }
    std::string folder, output;
};

TEST_F(PreviewCommand, WritesThePictureTheDrawingHostDraws) {
    CommandRun run = RunPreview({"tarvik.gau", "--set", "74=2500", "--set", "335=2", "-o", output});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture written;
    std::string error;
    ASSERT_TRUE(LoadPicture(output, written, error)) << error;
    DrawnGauge gauge("tarvik.gau");
    Picture drawn = gauge.Show({{74, 2500}, {335, 2}});
    ASSERT_EQ(written.width, drawn.width);
    ASSERT_EQ(written.height, drawn.height);
    EXPECT_TRUE(written.pixels == drawn.pixels) << "the PNG holds other pixels than the host drew";
    EXPECT_EQ(OtherFiles(folder, {"out.png", "notes.txt"}), std::vector<std::string>{})
        << "files left beside the output";
}

TEST_F(PreviewCommand, ContactSheetHoldsEveryFrameAndIsOpaque) {
    CommandRun run = RunPreview({"morvel.gau", "--frame", "cold", "--set", "144=0", "--frame", "hot",
                          "--set", "144=22858", "--frame", "warm", "--set", "144=9000",
                          "--columns", "2", "-o", output});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture sheet;
    std::string error;
    ASSERT_TRUE(LoadPicture(output, sheet, error)) << error;
    // Each frame is cut to the part of the face that shows: the dial disc, 297 px across.
    constexpr int kDisc = 297;
    EXPECT_GE(sheet.width, 2 * kDisc) << "two frames side by side";
    EXPECT_LT(sheet.width, 3 * kDisc) << "no more than two frames side by side";
    EXPECT_GE(sheet.height, 2 * kDisc) << "the third frame in a second row";
    int see_through = 0;
    for (uint32_t pixel : sheet.pixels) see_through += pixel >> 24 != 0xFF;
    EXPECT_EQ(see_through, 0) << "a contact sheet has no see-through pixels";
}

TEST_F(PreviewCommand, AcceptsEveryValueSpelling) {
    for (const char* value : {"-0", ".5", "1e3", "-2.5E-2", "+7", "nan", "NaN", "inf", "-inf"}) {
        CommandRun run = RunPreview({"tarvik.gau", "--set", std::string("74=") + value, "-o", output});
        EXPECT_EQ(run.status, 0u) << "value " << value << ": " << run.output;
    }
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;  // "@" stands for the test's folder
    DWORD status;
    const char* message;            // must appear in what the command says
};

const RefusalCase kRefusals[] = {
    {"a text file", {"@notes.txt", "-o", "@out.png"}, 1, "not a Windows program or library"},
    {"a missing file", {"@missing.gau", "-o", "@out.png"}, 1, "no such file"},
    {"a folder", {"@", "-o", "@out.png"}, 1, "is a folder"},
    {"a program", {"@gauge-preview.exe", "-o", "@out.png"}, 1, "a Windows program, not a library"},
    {"a library that is no gauge", {"@gdiplus.dll", "-o", "@out.png"}, 1, "does not export ImportTable and Linkage"},
    {"a 64-bit library", {"@kernel32-64.dll", "-o", "@out.png"}, 1, "not built for 32-bit x86"},
    {"a module of another layout", {"@wrong_tag.dll", "-o", "@out.png"}, 1, "does not carry the module tag 19"},
    {"a module without its bitmap", {"@missing_bitmap.dll", "-o", "@out.png"}, 1, "has no bitmap resource 4096"},
    {"an unknown token", {"tarvik.gau", "--set", "999=1", "-o", "@out.png"}, 2, "unknown host variable token 999"},
    {"a token that is not a number", {"tarvik.gau", "--set", "alt=1", "-o", "@out.png"}, 2, "'alt' is not a token number"},
    {"a value with trailing letters", {"tarvik.gau", "--set", "74=12abc", "-o", "@out.png"}, 2, "'12abc' is not a number"},
    {"an empty value", {"tarvik.gau", "--set", "74=", "-o", "@out.png"}, 2, "no value after '='"},
    {"a value with a space", {"tarvik.gau", "--set", "74= 5", "-o", "@out.png"}, 2, "' 5' is not a number"},
    {"a hexadecimal value", {"tarvik.gau", "--set", "74=0x10", "-o", "@out.png"}, 2, "'0x10' is not a number"},
    {"a value too large for a double", {"tarvik.gau", "--set", "74=1e999", "-o", "@out.png"}, 2, "too large"},
    {"a setting without '='", {"tarvik.gau", "--set", "74", "-o", "@out.png"}, 2, "expected TOKEN=VALUE"},
    {"no output", {"tarvik.gau", "--set", "74=1"}, 2, "no output file"},
    {"an output that is not .png", {"tarvik.gau", "-o", "@out.bmp"}, 2, "does not end in .png"},
    {"an unknown option", {"tarvik.gau", "--sett", "74=1", "-o", "@out.png"}, 2, "unknown option --sett"},
    {"an output in a missing folder", {"tarvik.gau", "-o", "@missing\\out.png"}, 1, "cannot write"},
};

TEST_F(PreviewCommand, RefusesWhatItCannotDrawAndWritesNothing) {
    // gdiplus.dll: a real 32-bit library of the system's, with exports of its own but not a gauge's;
    // sysnative\kernel32.dll: the 64-bit system's own, seen from this 32-bit program.
    char system[MAX_PATH], windows[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string old_picture = "an earlier picture";
    for (const RefusalCase& c : kRefusals) {
        WriteFile(output, old_picture);
        std::vector<std::string> args;
        for (std::string arg : c.args) {
            if (arg == "@gauge-preview.exe") arg = BinFolder() + "gauge-preview.exe";
            else if (arg == "@gdiplus.dll") arg = std::string(system) + "\\gdiplus.dll";
            else if (arg == "@kernel32-64.dll") arg = std::string(windows) + "\\sysnative\\kernel32.dll";
            else if (arg == "@wrong_tag.dll" || arg == "@missing_bitmap.dll")
                arg = BinFolder() + "preview-fixtures\\" + arg.substr(1);
            else if (arg[0] == '@') arg = folder + arg.substr(1);
            args.push_back(arg);
        }
        CommandRun run = RunPreview(args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos)
            << c.name << ": expected the message to say \"" << c.message << "\", got: " << run.output;
        EXPECT_EQ(ReadFile(output), old_picture) << c.name << ": the earlier out.png was changed";
        EXPECT_EQ(OtherFiles(folder, {"out.png", "notes.txt"}), std::vector<std::string>{})
            << c.name << ": files left behind";
    }
}

}  // namespace
