// Drives a running gauge-workbench from outside, as a person at its window would: through its own
// controls (typing into a box, arrow keys on a slider or a choice, clicking a button), and looks at
// its window on the X display with a real X screenshot tool, not through the program's own drawing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "child_process.h"
#include "scratch_folder.h"
#include "drawing_picture.h"

// A gauge-workbench process with its window.
class Workbench {
public:
    // Starts it with `args` and waits for its window and its first frame.
    explicit Workbench(const std::vector<std::string>& args);
    ~Workbench();  // closes the window, then ends the process if it does not end by itself
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    bool started() const { return window_ != nullptr; }
    const std::string& start_problem() const { return start_problem_; }
    HWND window() const { return window_; }
    HWND control(int id) const { return GetDlgItem(window_, id); }
    // Variable row `part` of the row for `token`; null when no row has that token.
    HWND row(uint32_t token, int part) const;
    std::vector<uint32_t> row_tokens() const;

    // Paints what is pending and returns how many frames the window has drawn.
    int frames() const;
    int loads() const;
    int state() const;
    // Where the gauge picture's top-left pixel is on the screen.
    POINT picture_origin() const;
    // A control's text, in UTF-8.
    std::string text(int id) const;
    std::string text(HWND control) const;
    // The widths of the columns of list view `id`, left to right.
    std::vector<int> column_widths(int id) const;
    // Whether the process still answers its window's messages.
    bool responds() const;

    // Replaces what `box` holds by typing `text` into it, one character at a time.
    void Type(HWND box, const std::string& text) const;
    // Adds `text` at the end of what `box` holds, by typing.
    void Append(HWND box, const std::string& text) const;
    // A key pressed on a control that has the focus: arrows on a slider or a choice.
    void Press(HWND control, UINT key, int times = 1) const;
    void Click(HWND button) const;

private:
    PROCESS_INFORMATION process_{};
    HWND window_ = nullptr;
    std::string start_problem_;
};

// A shot of the whole X screen, from ImageMagick's import.
bool Screenshot(Picture& shot, std::string& error);

// The part of `shot` of `width` x `height` at `origin`.
Picture Crop(const Picture& shot, POINT origin, int width, int height);
// Each pixel made a zoom x zoom square.
Picture Enlarged(const Picture& picture, int zoom);
// Empty when `shown` has every pixel of `expected` (alpha ignored: a screen has none); otherwise
// how many differ and the first that does.
std::string PixelDifference(const Picture& shown, const Picture& expected);

// Waits until the screen shows `expected` at `origin` (the X server may take a moment to get what
// was painted). Empty when it does; otherwise what differed at the last look, and the shot is
// saved beside the test program as `name`-screen.png with the expected picture as `name`-wanted.png.
std::string WaitForPicture(POINT origin, const Picture& expected, const std::string& name,
                           DWORD milliseconds = 4000);
// Waits until `done` holds, up to `milliseconds`.
template <class Condition>
bool WaitUntil(Condition done, DWORD milliseconds = 5000) {
    DWORD start = GetTickCount();
    while (!done()) {
        if (GetTickCount() - start > milliseconds) return false;
        Sleep(25);
    }
    return true;
}
