/*
 * Starts the workbench as a separate process, drives it with window messages and compares what the
 * screen shows with an expected picture. Construction launches the program, finds its window and
 * waits for a first frame; after that, queries read its state as message results, and keys and
 * clicks are sent straight to its controls. Screenshots take another path: an external program
 * writes a PNG of the whole X screen, which is loaded, cropped and compared until it matches or
 * time runs out. Destruction asks the window to close and hands the process handle to a shared
 * list that is emptied at program end.
 */
#include "workbench_driver.h"

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>

#include "drawing_png.h"
#include "workbench_ids.h"

namespace {

struct FindWindowOf {
    DWORD process;
    HWND found;
};

BOOL CALLBACK IsWorkbenchWindow(HWND window, LPARAM param) {
    auto* find = reinterpret_cast<FindWindowOf*>(param);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[64] = L"";
    GetClassNameW(window, name, 64);
    // The class alone is not enough: a workbench from an earlier test may still be ending, and its
    // window has the same class.
    if (process == find->process && std::wstring(name) == kWorkbenchClass) {
        find->found = window;
        // FALSE stops the enumeration and makes EnumWindows return FALSE as well, so the
        // constructor tests found, not that result.
        return FALSE;
    }
    return TRUE;
}

constexpr DWORD kAnswerWithin = 10000;  // ms a query may take before the window counts as hung

// Gives -1 when the send fails or times out. The row loops end on the same value, so a hung window
// stops them instead of keeping them running.
LRESULT Ask(HWND window, UINT message, WPARAM wparam = 0) {
    DWORD_PTR result = DWORD_PTR(-1);
    if (!SendMessageTimeoutW(window, message, wparam, 0, SMTO_NORMAL, kAnswerWithin, &result)) return -1;
    return LRESULT(result);
}

// The path on the Unix side of a Windows path, as Wine maps it.
std::string UnixPath(const std::string& windows_path) {
    using Converter = char*(CDECL*)(const wchar_t*);
    // Looked up at run time because only Wine's kernel32 exports it; elsewhere the path comes back
    // empty and Screenshot reports an error.
    auto convert = reinterpret_cast<Converter>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name"));
    if (!convert) return "";
    std::wstring wide(windows_path.begin(), windows_path.end());
    char* unix_path = convert(wide.c_str());
    if (!unix_path) return "";
    std::string path = unix_path;
    // Wine allocates the name on the process heap, so it is copied first and released with
    // HeapFree, not free.
    HeapFree(GetProcessHeap(), 0, unix_path);
    return path;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

// Throws nothing itself on failure: the reason is left in start_problem_.
Workbench::Workbench(const std::vector<std::string>& args) {
    std::string command = CommandLine(BinFolder() + "gauge-workbench.exe", args);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
        start_problem_ = "CreateProcess failed for " + command;
        return;
    }
    FindWindowOf find = {process_.dwProcessId, nullptr};
    bool shown = WaitUntil([&] {
        EnumWindows(IsWorkbenchWindow, LPARAM(&find));
        return find.found != nullptr;
    }, 30000);
    if (!shown) {
        start_problem_ = "no workbench window appeared for " + command;
        return;
    }
    window_ = find.found;
    // A state other than 1 also ends the wait, so leaving that state without a frame is not
    // reported as a start problem.
    if (!WaitUntil([&] { return frames() >= 1 || state() != 1; }, 10000))
        start_problem_ = "the workbench drew no frame";
}

// Workbenches asked to close. Without a window manager, Wine waits two seconds for the X window
// of a closing window to be withdrawn, which no one confirms, before the program can end. The
// window is off the screen at once, so the next test need not wait: the programs are awaited
// together when the test program ends.
class ClosingWorkbenches {
public:
    // Takes over the handle, which is closed in the destructor below.
    void Add(HANDLE process) { processes_.push_back(process); }
    ~ClosingWorkbenches() {
        for (HANDLE process : processes_) {
            if (WaitForSingleObject(process, 10000) != WAIT_OBJECT_0) TerminateProcess(process, 3);
            CloseHandle(process);
        }
    }

private:
    std::vector<HANDLE> processes_;
};
// Must outlive every Workbench, since each one adds its process here when destroyed.
ClosingWorkbenches closing;

Workbench::~Workbench() {
    if (!process_.hProcess) return;
    CloseHandle(process_.hThread);
    // Without a window there is nothing to ask, so the process is ended at once. The close is
    // posted, not sent, so that the test does not block while the workbench handles it.
    if (!window_ || !PostMessageW(window_, WM_CLOSE, 0, 0)) TerminateProcess(process_.hProcess, 3);
    else WaitUntil([&] { return !IsWindowVisible(window_); }, 10000);
    closing.Add(process_.hProcess);
}

// Looks the token up anew on each call, so a row that has moved is still found. For the third row
// (r = 2) and part 1 the control id is kRowBase + 2 * kRowStride + 1. An unknown token gives null.
HWND Workbench::row(uint32_t token, int part) const {
    for (int r = 0;; ++r) {
        LRESULT row_token = Ask(window_, kQueryRowToken, WPARAM(r));
        if (row_token == -1) return nullptr;
        if (uint32_t(row_token) == token) return control(kRowBase + r * kRowStride + part);
    }
}

std::vector<uint32_t> Workbench::row_tokens() const {
    std::vector<uint32_t> tokens;
    for (int r = 0;; ++r) {
        LRESULT token = Ask(window_, kQueryRowToken, WPARAM(r));
        if (token == -1) return tokens;
        tokens.push_back(uint32_t(token));
    }
}

int Workbench::frames() const { return int(Ask(window_, kQueryFrames)); }
int Workbench::loads() const { return int(Ask(window_, kQueryLoads)); }
int Workbench::state() const { return int(Ask(window_, kQueryState)); }
// Any answer of zero or more proves that the window still handles messages; a hung one takes
// kAnswerWithin to give false.
bool Workbench::responds() const { return Ask(window_, kQueryLoads) >= 0; }

POINT Workbench::picture_origin() const {
    LRESULT packed = Ask(window_, kQueryPictureOrigin);
    // The casts to short keep the sign for a window partly off the screen: 0xFFF6 becomes -10, not
    // 65526.
    return {short(LOWORD(packed)), short(HIWORD(packed))};
}

std::string Workbench::text(HWND control) const {
    wchar_t wide[2048] = L"";
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(control, WM_GETTEXT, 2048, LPARAM(wide), SMTO_NORMAL, kAnswerWithin, &ignored);
    // Large enough for a full text: 2047 UTF-16 units take at most three bytes each, 6141 in all,
    // plus the terminator.
    char utf8[8192] = "";
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8, sizeof utf8, nullptr, nullptr);
    return utf8;
}
std::string Workbench::text(int id) const { return text(control(id)); }

// Uses only messages that carry plain numbers, because a pointer to a struct here would mean
// nothing in the workbench's process. A list without a header gives no widths.
std::vector<int> Workbench::column_widths(int id) const {
    HWND list = control(id);
    HWND header = HWND(SendMessageW(list, LVM_GETHEADER, 0, 0));
    std::vector<int> widths;
    int columns = header ? int(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
    for (int i = 0; i < columns; ++i) widths.push_back(int(SendMessageW(list, LVM_GETCOLUMNWIDTH, i, 0)));
    return widths;
}

void Workbench::Type(HWND box, const std::string& text) const {
    // 0 to -1 selects the whole text, which the backspace then deletes.
    SendMessageW(box, EM_SETSEL, 0, -1);
    SendMessageW(box, WM_CHAR, VK_BACK, 0);
    Append(box, text);
}

void Workbench::Append(HWND box, const std::string& text) const {
    Press(box, VK_END);
    // The cast stops a byte such as 0xE9 from being sign-extended into a huge character code. Each
    // byte arrives as one character, so UTF-8 sequences would be split.
    for (char c : text) SendMessageW(box, WM_CHAR, WPARAM(static_cast<unsigned char>(c)), 0);
}

// The messages bypass the queue, so no WM_CHAR follows and the keyboard state stays as it was: use
// it for keys that a control handles on WM_KEYDOWN.
void Workbench::Press(HWND control, UINT key, int times) const {
    for (int i = 0; i < times; ++i) {
        SendMessageW(control, WM_KEYDOWN, key, 0);
        SendMessageW(control, WM_KEYUP, key, 0);
    }
}

// Returns only after the click has been handled.
void Workbench::Click(HWND button) const { SendMessageW(button, BM_CLICK, 0, 0); }

bool Screenshot(Picture& shot, std::string& error) {
    static int taken = 0;
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    // Process id and counter keep names apart between test programs running together and between
    // shots of one run.
    std::string file = std::string(temp) + "workbench-shot-" + std::to_string(GetCurrentProcessId()) +
                       "-" + std::to_string(++taken) + ".png";
    std::string unix_file = UnixPath(file);
    const char* display = std::getenv("DISPLAY");
    if (unix_file.empty() || !display) {
        error = "screenshots need Wine's file names and an X display (DISPLAY)";
        return false;
    }
    // Wine starts a Unix program named by its Unix path without waiting for it: the shot is written
    // under another name and renamed into place once complete, and awaited here.
    std::string command = "/bin/sh -c \"import -display " + std::string(display) + " -window root 'png:" +
                          unix_file + ".part' && mv '" + unix_file + ".part' '" + unix_file + "'\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        error = "cannot start " + command;
        return false;
    }
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    if (!WaitUntil([&] { return Exists(file); }, 15000)) {
        error = "import wrote no screenshot (is ImageMagick installed?)";
        return false;
    }
    bool read = LoadPicture(file, shot, error);
    DeleteFileA(file.c_str());
    return read;
}

// Keeps the requested size even where the area leaves the shot; pixels outside it stay as Picture
// initialised them.
Picture Crop(const Picture& shot, POINT origin, int width, int height) {
    Picture part(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (shot.contains(origin.x + x, origin.y + y)) part.at(x, y) = shot.at(origin.x + x, origin.y + y);
    return part;
}

// Repeats each pixel in a zoom by zoom block: with zoom 3, columns 0 to 2 read source column 0 and
// 3 to 5 read column 1.
Picture Enlarged(const Picture& picture, int zoom) {
    Picture large(picture.width * zoom, picture.height * zoom);
    for (int y = 0; y < large.height; ++y)
        for (int x = 0; x < large.width; ++x) large.at(x, y) = picture.at(x / zoom, y / zoom);
    return large;
}

// Empty means equal. The mask drops the top byte, so 0xFF102030 and 0x00102030 count as the same
// colour.
std::string PixelDifference(const Picture& shown, const Picture& expected) {
    if (shown.width != expected.width || shown.height != expected.height) return "sizes differ";
    int differing = 0;
    std::string first;
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            uint32_t got = shown.at(x, y) & 0xFFFFFF, want = expected.at(x, y) & 0xFFFFFF;
            if (got == want) continue;
            if (differing++ == 0) {
                char text[96];
                std::snprintf(text, sizeof text, "first at (%d, %d): expected %06X, got %06X", x, y,
                              want, got);
                first = text;
            }
        }
    return differing ? std::to_string(differing) + " pixels differ, " + first : "";
}

// The origin is in screen coordinates, as the shot covers the root window. At least one shot is
// taken even with 0 milliseconds, and a failed shot ends the wait at once with its error.
std::string WaitForPicture(POINT origin, const Picture& expected, const std::string& name,
                           DWORD milliseconds) {
    DWORD start = GetTickCount();
    Picture shot;
    std::string difference;
    do {
        std::string error;
        if (!Screenshot(shot, error)) return error;
        difference = PixelDifference(Crop(shot, origin, expected.width, expected.height), expected);
        if (difference.empty()) return "";
        Sleep(100);
    } while (GetTickCount() - start < milliseconds);
    // Unsigned subtraction above survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32
    // ms. What is saved here is the whole last screen, not the crop, so a misplaced picture can be
    // seen.
    std::string error;
    SavePngAtomically(shot, BinFolder() + name + "-screen.png", error);
    SavePngAtomically(expected, BinFolder() + name + "-wanted.png", error);
    return difference + " (the screen and the picture wanted are saved beside the test as " + name +
           "-screen.png and " + name + "-wanted.png)";
}
