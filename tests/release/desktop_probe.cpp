// desktop_probe: the hands and eyes of tests/release/tools_in_fresh_prefix.sh on the Windows desktop
// of a fresh Wine prefix, doing what a person does there and saying what they would see.
//
//   desktop_probe double-click PROGRAM [FILE]
//       Starts PROGRAM, a console program, as Explorer does on a double-click (ShellExecuteEx, no
//       arguments), or when FILE is dropped on it (FILE its one argument); once its console window asks for a key, prints the window's text, says whether
//       the program is still open, presses a key in it and says whether that closed it, and with
//       what status.
//   desktop_probe pick-module PROGRAM MODULE EXPECTED.png SHOT.png
//       Double-clicks the workbench PROGRAM, waits for its Open dialog, puts MODULE into its file
//       name box and presses Open; then waits for the workbench window, prints its title, state and
//       message, takes the screen with ImageMagick's import into SHOT.png, compares the gauge's
//       pixels on it with EXPECTED.png, and closes the window.
//   desktop_probe pick-module PROGRAM --cancel
//       The same, but presses Cancel in the Open dialog, and says whether the program ended.
//   desktop_probe window-message PROGRAM ARGUMENT...
//       Starts the workbench PROGRAM with ARGUMENTs, waits for its window and prints its title,
//       state and message, then closes it.
//
// Every line it prints starts with what it is about ("title: ", "screen: " ...). Exit status 0
// when it could do and see all it was asked, 1 otherwise (the reason on the last line).
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <cstdio>
#include <string>
#include <vector>

#include "child_process.h"
#include "drawing_png.h"
#include "workbench_driver.h"
#include "workbench_ids.h"

namespace {

int Fail(const std::string& why) {
    std::printf("failed: %s\n", why.c_str());
    return 1;
}

std::string Utf8(const std::wstring& text) {
    int length = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::wstring Wide(const std::string& text) {
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
    std::wstring wide(length > 0 ? length - 1 : 0, L'\0');
    if (length > 1) MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), length);
    return wide;
}

std::string WindowText(HWND window) {
    wchar_t text[4096] = L"";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, 4096, LPARAM(text), SMTO_NORMAL, 5000, &ignored);
    return Utf8(text);
}

std::string ClassOf(HWND window) {
    wchar_t name[128] = L"";
    GetClassNameW(window, name, 128);
    return Utf8(name);
}

struct WindowSearch {
    DWORD process;
    std::string class_name;
    HWND found;
};

BOOL CALLBACK IsWindowSought(HWND window, LPARAM param) {
    auto* search = reinterpret_cast<WindowSearch*>(param);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner != search->process || !IsWindowVisible(window) || ClassOf(window) != search->class_name)
        return TRUE;
    search->found = window;
    return FALSE;
}

// The visible top-level window of `process` whose class is `class_name`.
HWND FindWindowOf(DWORD process, const std::string& class_name) {
    WindowSearch search = {process, class_name, nullptr};
    EnumWindows(IsWindowSought, LPARAM(&search));
    return search.found;
}

// A double-click in Explorer: the program opened with no arguments, in its own folder; or a file
// dropped on it, the file's path its one argument.
bool DoubleClick(const std::string& program, HANDLE& process, const std::string& dropped = "") {
    std::wstring file = Wide(program);
    std::wstring parameters = dropped.empty() ? L"" : L"\"" + Wide(dropped) + L"\"";
    std::wstring folder = file.substr(0, file.find_last_of(L"\\/") + 1);
    SHELLEXECUTEINFOW execute = {};
    execute.cbSize = sizeof execute;
    execute.fMask = SEE_MASK_NOCLOSEPROCESS;
    execute.lpVerb = L"open";
    execute.lpFile = file.c_str();
    execute.lpParameters = parameters.empty() ? nullptr : parameters.c_str();
    execute.lpDirectory = folder.c_str();
    execute.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&execute) || !execute.hProcess) return false;
    process = execute.hProcess;
    return true;
}

bool Ended(HANDLE process, DWORD milliseconds, DWORD& status) {
    if (WaitForSingleObject(process, milliseconds) != WAIT_OBJECT_0) return false;
    GetExitCodeProcess(process, &status);
    return true;
}

// The text of the console window of `process`, one line per row up to the cursor's, trailing
// blanks cut; or empty with `why` set.
bool ReadConsole(DWORD process, std::vector<std::string>& lines, std::string& why) {
    FreeConsole();
    if (!AttachConsole(process)) {
        why = "cannot attach to the program's console (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    HANDLE output = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (output == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output, &info)) {
        why = "cannot read the program's console";
        FreeConsole();
        return false;
    }
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring text(info.dwSize.X, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(output, text.data(), info.dwSize.X, {0, row}, &read);
        text.resize(read);
        while (!text.empty() && (text.back() == L' ' || text.back() == L'\0')) text.pop_back();
        lines.push_back(Utf8(text));
    }
    CloseHandle(output);
    return true;
}

// A key pressed in the console window `ReadConsole` attached to, and the console let go.
void PressKey() {
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
    INPUT_RECORD keys[2] = {};
    for (int i = 0; i < 2; ++i) {
        keys[i].EventType = KEY_EVENT;
        keys[i].Event.KeyEvent.bKeyDown = i == 0;
        keys[i].Event.KeyEvent.wRepeatCount = 1;
        keys[i].Event.KeyEvent.wVirtualKeyCode = VK_SPACE;
        keys[i].Event.KeyEvent.uChar.UnicodeChar = L' ';
    }
    DWORD written = 0;
    WriteConsoleInputW(input, keys, 2, &written);
    CloseHandle(input);
    FreeConsole();
}

// Whether `process` has loaded the C runtime, which every program of the build links: from then
// on it is in its own start-up code.
bool Started(DWORD process) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, process);
    if (snapshot == INVALID_HANDLE_VALUE) return false;
    MODULEENTRY32W module = {};
    module.dwSize = sizeof module;
    bool found = false;
    for (BOOL more = Module32FirstW(snapshot, &module); more && !found; more = Module32NextW(snapshot, &module))
        found = lstrcmpiW(module.szModule, L"msvcrt.dll") == 0;
    CloseHandle(snapshot);
    return found;
}

int DoubleClickConsoleTool(const std::string& program, const std::string& dropped) {
    HANDLE process = nullptr;
    if (!DoubleClick(program, process, dropped)) return Fail("cannot start " + program);
    // A program decides as it starts whether its console window is its own; attaching to that
    // console before then would make it not so.
    DWORD status = 0;
    if (!WaitUntil([&] { return Started(GetProcessId(process)) || Ended(process, 0, status); }, 20000)) {
        TerminateProcess(process, 3);
        return Fail("the program did not start");
    }
    Sleep(1000);
    // Wine's console windows draw slowly: the program is done once it asks for a key.
    constexpr char kAsksForKey[] = "Press any key to close this window.";
    std::vector<std::string> lines;
    std::string why;
    bool asks = false, ended = false;
    // Looked at four times a second: each look attaches to the console and reads it whole.
    auto every_quarter_second = [](auto done, DWORD milliseconds) {
        for (DWORD start = GetTickCount(); !done(); Sleep(250))
            if (GetTickCount() - start > milliseconds) return false;
        return true;
    };
    every_quarter_second([&] {
        if ((ended = Ended(process, 0, status))) return true;
        lines.clear();
        // Its console may not be there yet.
        if (!ReadConsole(GetProcessId(process), lines, why)) return false;
        why.clear();
        for (const std::string& line : lines) asks = asks || line == kAsksForKey;
        // A key pressed now is the one it waits for; the console is let go otherwise.
        if (!asks) FreeConsole();
        return asks;
    }, 30000);
    for (const std::string& line : lines) std::printf("screen: %s\n", line.c_str());
    if (ended) return Fail("the program ended by itself, with status " + std::to_string(status));
    if (!asks) {
        TerminateProcess(process, 3);
        return Fail(why.empty() ? "it never asked for a key" : why);
    }
    Sleep(500);
    ended = Ended(process, 0, status);
    std::printf("still open after asking for a key: %s\n", ended ? "no" : "yes");
    PressKey();
    ended = Ended(process, 10000, status);
    std::printf("closed by a key: %s\n", ended ? "yes" : "no");
    if (!ended) {
        TerminateProcess(process, 3);
        return Fail("a key did not close it");
    }
    std::printf("status: %lu\n", status);
    return 0;
}

// What the workbench window shows: its title, the session's state and the message above the
// picture.
void DescribeWorkbench(HWND window) {
    LRESULT state = -1;
    SendMessageTimeoutW(window, kQueryFrames, 0, 0, SMTO_NORMAL, 5000, nullptr);
    SendMessageTimeoutW(window, kQueryState, 0, 0, SMTO_NORMAL, 5000, reinterpret_cast<PDWORD_PTR>(&state));
    const char* states[] = {"waiting for a build", "running", "stopped after a fault"};
    std::printf("title: %s\n", WindowText(window).c_str());
    std::printf("state: %s\n", state >= 0 && state <= 2 ? states[state] : "no answer");
    std::string message = WindowText(GetDlgItem(window, kMessageText));
    for (size_t start = 0; start <= message.size();) {
        size_t end = message.find('\n', start);
        if (end == std::string::npos) end = message.size();
        std::string line = message.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::printf("message: %s\n", line.c_str());
        start = end + 1;
    }
}

HWND WaitForWorkbench(DWORD process) {
    HWND window = nullptr;
    WaitUntil([&] { return (window = FindWindowOf(process, Utf8(kWorkbenchClass))) != nullptr; }, 20000);
    if (!window) return nullptr;
    // Its first frame drawn, or its reason for drawing none.
    WaitUntil([&] {
        DWORD_PTR frames = 0, state = 0;
        SendMessageTimeoutW(window, kQueryFrames, 0, 0, SMTO_NORMAL, 5000, &frames);
        SendMessageTimeoutW(window, kQueryState, 0, 0, SMTO_NORMAL, 5000, &state);
        return frames >= 1 || state != 1;
    }, 10000);
    return window;
}

// Closes the workbench window and awaits the program's end.
int CloseWorkbench(HWND window, HANDLE process) {
    PostMessageW(window, WM_CLOSE, 0, 0);
    DWORD status = 0;
    if (!Ended(process, 15000, status)) {
        TerminateProcess(process, 3);
        return Fail("the workbench did not end when its window was closed");
    }
    std::printf("status: %lu\n", status);
    return 0;
}

int PickModule(const std::string& program, const std::string& module,
               const std::string& expected_file = "", const std::string& shot_file = "") {
    HANDLE process = nullptr;
    if (!DoubleClick(program, process)) return Fail("cannot start " + program);
    HWND dialog = nullptr;
    WaitUntil([&] { return (dialog = FindWindowOf(GetProcessId(process), "#32770")) != nullptr; }, 20000);
    if (!dialog) {
        TerminateProcess(process, 3);
        return Fail("no Open dialog appeared");
    }
    std::printf("dialog: %s\n", WindowText(dialog).c_str());
    if (module == "--cancel") {
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDCANCEL)));
        DWORD status = 0;
        if (!Ended(process, 10000, status)) {
            TerminateProcess(process, 3);
            return Fail("Cancel did not end the workbench");
        }
        HWND window = FindWindowOf(GetProcessId(process), Utf8(kWorkbenchClass));
        std::printf("window after Cancel: %s\n", window ? "yes" : "none");
        std::printf("status: %lu\n", status);
        return 0;
    }
    // The file name box: a combo box in the dialog's Explorer style, an edit box in the old one.
    constexpr int kFileNameCombo = 0x47C, kFileNameEdit = 0x480;
    HWND box = GetDlgItem(dialog, kFileNameCombo);
    if (!box) box = GetDlgItem(dialog, kFileNameEdit);
    if (!box) {
        TerminateProcess(process, 3);
        return Fail("the Open dialog has no file name box");
    }
    SendMessageW(box, WM_SETTEXT, 0, LPARAM(Wide(module).c_str()));
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), LPARAM(GetDlgItem(dialog, IDOK)));
    HWND window = WaitForWorkbench(GetProcessId(process));
    if (!window) {
        TerminateProcess(process, 3);
        return Fail("no workbench window appeared after Open");
    }
    DescribeWorkbench(window);

    Picture expected;
    std::string error;
    if (!LoadPicture(expected_file, expected, error)) {
        CloseWorkbench(window, process);
        return Fail(error);
    }
    DWORD_PTR packed = 0;
    SendMessageTimeoutW(window, kQueryPictureOrigin, 0, 0, SMTO_NORMAL, 5000, &packed);
    POINT origin = {short(LOWORD(packed)), short(HIWORD(packed))};
    std::string difference = WaitForPicture(origin, expected, "fresh-prefix-workbench");
    Picture shot;
    if (Screenshot(shot, error)) SavePngAtomically(shot, shot_file, error);
    std::printf("gauge on the screen: %s\n",
                difference.empty() ? "the expected picture, pixel for pixel" : difference.c_str());
    int closed = CloseWorkbench(window, process);
    return difference.empty() ? closed : Fail("the gauge on the screen is not the expected picture");
}

int WindowMessage(const std::string& program, const std::vector<std::string>& args) {
    std::string command = CommandLine(program, args);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return Fail("cannot start " + command);
    CloseHandle(started.hThread);
    HWND window = WaitForWorkbench(started.dwProcessId);
    if (!window) {
        TerminateProcess(started.hProcess, 3);
        return Fail("no workbench window appeared");
    }
    DescribeWorkbench(window);
    return CloseWorkbench(window, started.hProcess);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if ((args.size() == 2 || args.size() == 3) && args[0] == "double-click")
        return DoubleClickConsoleTool(args[1], args.size() == 3 ? args[2] : "");
    if (args.size() == 5 && args[0] == "pick-module") return PickModule(args[1], args[2], args[3], args[4]);
    if (args.size() == 3 && args[0] == "pick-module" && args[2] == "--cancel")
        return PickModule(args[1], args[2]);
    if (args.size() >= 2 && args[0] == "window-message")
        return WindowMessage(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    std::fprintf(stderr,
                 "usage: desktop_probe double-click PROGRAM [FILE]\n"
                 "       desktop_probe pick-module PROGRAM MODULE EXPECTED.png SHOT.png\n"
                 "       desktop_probe pick-module PROGRAM --cancel\n"
                 "       desktop_probe window-message PROGRAM ARGUMENT...\n");
    return 2;
}
