#include "own_console.h"

#include <windows.h>

#include <cstdio>

const char kRunFromCommandPrompt[] =
    "\n"
    "This is a command-line program. Open a Command Prompt in this folder (type cmd in the\n"
    "address bar of its Explorer window) and run it there with the arguments above.\n";

namespace {

bool ConsoleWindowOfItsOwn() {
    DWORD processes[2];
    if (GetConsoleProcessList(processes, 2) != 1) return false;
    HWND window = GetConsoleWindow();
    wchar_t title[1024] = L"";
    return (window && IsWindowVisible(window)) || GetConsoleTitleW(title, 1024) > 0;
}

// Decided as the program starts, before main: a process that attaches to the console later (a
// program that reads the window's text) must not change the answer.
const bool kInOwnConsoleWindow = ConsoleWindowOfItsOwn();

}  // namespace

bool InOwnConsoleWindow() { return kInOwnConsoleWindow; }

void HoldOwnConsoleWindow() {
    if (!InOwnConsoleWindow()) return;
    std::fputs("\nPress any key to close this window.\n", stdout);
    std::fflush(stdout);
    std::fflush(stderr);
    HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                               OPEN_EXISTING, 0, nullptr);
    if (input == INVALID_HANDLE_VALUE) return;
    // Keys pressed before the program was done do not count.
    FlushConsoleInputBuffer(input);
    INPUT_RECORD record;
    DWORD read = 0;
    while (ReadConsoleInputW(input, &record, 1, &read) && read == 1)
        if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) break;
    CloseHandle(input);
}
