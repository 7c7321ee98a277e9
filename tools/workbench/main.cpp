// gauge-workbench: a window that draws a gauge module's gauge with the stand-in host, moving as its
// variables change and reloading the module whenever a build replaces it. See kWorkbenchUsage.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "workbench_options.h"
#include "workbench_window.h"

namespace {

constexpr int kExitClosed = 0;
constexpr int kExitUsage = 2;

// A windowed program has no console of its own: speak on the one it was started from, if any,
// and otherwise in a message box.
void Say(const std::string& text, bool error) {
    FILE* stream = error ? stderr : stdout;
    HANDLE handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if ((!handle || handle == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        stream = std::freopen("CONOUT$", "w", stream);
    handle = GetStdHandle(error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    if (stream && handle && handle != INVALID_HANDLE_VALUE) {
        std::fputs(text.c_str(), stream);
        std::fflush(stream);
    } else {
        MessageBoxA(nullptr, text.c_str(), "gauge-workbench", error ? MB_ICONERROR : MB_OK);
    }
}

// Started with no arguments (a double-click): the module the person picks in an Open dialog, as
// a path in the program's code page like a command line's; empty when they cancel.
std::string AskForModule() {
    wchar_t file[MAX_PATH] = L"";
    OPENFILENAMEW dialog = {};
    dialog.lStructSize = sizeof dialog;
    dialog.lpstrFilter = L"Gauge modules and panels (*.gau, *.cfg)\0*.gau;*.cfg\0Gauge modules (*.gau)\0*.gau\0"
                         L"Panels (*.cfg)\0*.cfg\0All files (*.*)\0*.*\0";
    dialog.lpstrFile = file;
    dialog.nMaxFile = MAX_PATH;
    dialog.lpstrTitle = L"Open a gauge module - gauge-workbench";  // or a panel
    dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!GetOpenFileNameW(&dialog)) return "";
    int length = WideCharToMultiByte(CP_ACP, 0, file, -1, nullptr, 0, nullptr, nullptr);
    std::string path(length > 0 ? length - 1 : 0, '\0');
    if (length > 1) WideCharToMultiByte(CP_ACP, 0, file, -1, path.data(), length, nullptr, nullptr);
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        std::string module = AskForModule();
        if (module.empty()) return kExitClosed;
        args.push_back(module);
    }
    WorkbenchOptions options;
    std::string error;
    if (!ParseWorkbenchOptions(args, options, error)) {
        Say("gauge-workbench: " + error + "\n(gauge-workbench --help shows the usage)\n", true);
        return kExitUsage;
    }
    if (options.help) {
        Say(kWorkbenchUsage, false);
        return kExitClosed;
    }

    INITCOMMONCONTROLSEX controls = {sizeof controls, ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES |
                                                          ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // A fault inside the module is the workbench's to show, never a crash dialog.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

    // The file is watched and loaded as the user named it (a bare name from the build's modules
    // folder), made absolute so that a change of folder cannot move it.
    WorkbenchWindow window(FullPath(ResolveModulePath(options.module)), options);
    if (!window.Create(SW_SHOWNORMAL)) {
        Say("gauge-workbench: cannot create the window\n", true);
        return 1;
    }
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (IsDialogMessageW(window.window(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return kExitClosed;
}
