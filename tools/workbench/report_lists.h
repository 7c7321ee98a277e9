// The diagnostics panel: for the frame on screen, a list of every callback (its element, its result
// as %.17g and as 64 bits, whether 0x027F gives another result, a readout's text and char_count,
// and the control word it left), and a list of the services the gauge called with how often.
#pragma once

#include <windows.h>

#include "frame_report.h"

class ReportLists {
public:
    ReportLists(HWND parent, HFONT font);
    void Layout(int x, int y, int width, int height);
    void Show(const FrameReport& report);
    void Clear();

private:
    void SetCell(HWND list, int row, int column, const std::string& text);
    void SetRowCount(HWND list, int rows);

    HWND callbacks_ = nullptr;
    HWND services_ = nullptr;
};
