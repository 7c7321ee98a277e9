// The diagnostics panel: for the frame on screen, a list of every callback (its element, its result
// as %.17g and as 64 bits, whether 0x027F gives another result, a readout's text and char_count,
// and the control word it left), and a list of the services the gauge called with how often.
// Each list's columns fill its width: a list view leaves an empty column header in any width its
// columns do not take.
#pragma once

#include <windows.h>

#include <vector>

#include "frame_report.h"

class ReportLists {
public:
    ReportLists(HWND parent, HFONT font);
    void Layout(int x, int y, int width, int height);
    // The width the two lists need to show every column at its own width.
    static int WantedWidth();
    void Show(const FrameReport& report);
    void Clear();
    // Paints what Show changed now, not at the next paint the lists get.
    void Paint();

private:
    struct List {
        HWND window = nullptr;
        std::vector<int> widths;  // each column's own width, the least it is given
        int fitted = -1;          // the client width the columns were last made to fill
    };

    void SetCell(HWND list, int row, int column, const std::string& text);
    void SetRowCount(List& list, int rows);
    // The columns made to fill the list's client width (less its vertical scroll bar, when it has
    // one), each widened in proportion to its own width; where the list is narrower than its
    // columns, they keep their own widths and the list scrolls.
    static void FitColumns(List& list);

    List callbacks_;
    List services_;
};
