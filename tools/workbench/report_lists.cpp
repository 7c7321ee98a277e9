/*
 * Shows a frame's report in two list views side by side, callbacks on the left and services on the
 * right. Show matches rows to the report by position and rewrites only cells whose text changed,
 * so that frequent updates disturb the lists little. Each list remembers its columns' smallest
 * widths and the client width they were last fitted to. Layout, a change of row count and Clear
 * all lead to FitColumns, because each can change that client width.
 */
#include "report_lists.h"

#include <commctrl.h>

#include <algorithm>
#include <numeric>
#include <utility>

#include "window_text.h"
#include "workbench_ids.h"

namespace {

using Columns = std::vector<std::pair<const wchar_t*, int>>;

// The space after "word it left" keeps its last letter: Wine's header cuts a few pixels off the
// end of that title.
const Columns kCallbackColumns = {{L"element", 190},     {L"callback", 58},
                                  {L"result (%.17g)", 150}, {L"64 bits", 140},
                                  {L"under 0x027F", 150},   {L"text [char_count]", 110},
                                  {L"word it left ", 110}};
const Columns kServiceColumns = {{L"service", 150}, {L"calls", 50}};
// The two columns take 150 + 50 = 200, which leaves 30 for the edge and the scroll bar. Widening a
// column means raising this too.
constexpr int kServicesWidth = 230;  // the services' columns, the list's edge and a scroll bar
constexpr int kGap = 8;

HWND MakeList(HWND parent, HFONT font, int id, const Columns& columns) {
    HWND list = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, L"",
                                WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOSORTHEADER |
                                    LVS_SHOWSELALWAYS,
                                0, 0, 10, 10, parent, HMENU(INT_PTR(id)), GetModuleHandleW(nullptr),
                                nullptr);
    SendMessageW(list, WM_SETFONT, WPARAM(font), TRUE);
    ListView_SetExtendedListViewStyle(list, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    for (size_t i = 0; i < columns.size(); ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        // The structure wants a writable pointer, but inserting a column only reads the text.
        column.pszText = const_cast<wchar_t*>(columns[i].first);
        column.cx = columns[i].second;
        ListView_InsertColumn(list, int(i), &column);
    }
    return list;
}

std::vector<int> Widths(const Columns& columns) {
    std::vector<int> widths;
    for (const auto& column : columns) widths.push_back(column.second);
    return widths;
}

}  // namespace

ReportLists::ReportLists(HWND parent, HFONT font) {
    callbacks_.window = MakeList(parent, font, kCallbackList, kCallbackColumns);
    callbacks_.widths = Widths(kCallbackColumns);
    services_.window = MakeList(parent, font, kServiceList, kServiceColumns);
    services_.widths = Widths(kServiceColumns);
}

// The width at which the callback columns, 908 in all, show in full beside the services, with room
// for a vertical scroll bar.
int ReportLists::WantedWidth() {
    std::vector<int> widths = Widths(kCallbackColumns);
    int edges = 2 * GetSystemMetrics(SM_CXEDGE) + GetSystemMetrics(SM_CXVSCROLL);
    return std::accumulate(widths.begin(), widths.end(), 0) + edges + kGap + kServicesWidth;
}

void ReportLists::Layout(int x, int y, int width, int height) {
    // The services keep a fixed width and the callbacks take the rest: of 1000 pixels, 762 go to
    // the callbacks, and the services start at 770 after the gap.
    MoveWindow(callbacks_.window, x, y, width - kServicesWidth - kGap, height, TRUE);
    MoveWindow(services_.window, x + width - kServicesWidth, y, kServicesWidth, height, TRUE);
    FitColumns(callbacks_);
    FitColumns(services_);
}

void ReportLists::FitColumns(List& list) {
    int own = std::accumulate(list.widths.begin(), list.widths.end(), 0);
    // A column's new width may bring a scroll bar or take it away, and with it some of the width
    // to fill: fitted again then, a few times at most, so that a list on the edge of needing a
    // scroll bar cannot keep it coming and going.
    for (int pass = 0; pass < 3; ++pass) {
        RECT client;
        GetClientRect(list.window, &client);
        // Nothing to do while the client width is the one last fitted. This also ends the loop
        // once a pass has left the width unchanged.
        if (client.right == list.fitted) return;
        list.fitted = client.right;
        // A list narrower than its columns has no spare width; the columns then stay at their own
        // widths and the list scrolls sideways.
        int spare = std::max(0, int(client.right) - own);
        int given = 0;
        for (size_t i = 0; i < list.widths.size(); ++i) {
            bool last = i + 1 == list.widths.size();
            // The last column takes what rounding left, so that the columns end at the edge.
            int width = last ? std::max(list.widths[i], int(client.right) - given)
                             : list.widths[i] + spare * list.widths[i] / own;
            ListView_SetColumnWidth(list.window, int(i), width);
            given += width;
        }
    }
}

// Adds or removes rows at the end only, so that the rows that stay keep their selection and the
// list its place. New rows are blank until Show fills them.
void ReportLists::SetRowCount(List& list, int rows) {
    int have = ListView_GetItemCount(list.window);
    if (have == rows) return;
    for (; have > rows; --have) ListView_DeleteItem(list.window, have - 1);
    for (; have < rows; ++have) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = have;
        item.pszText = const_cast<wchar_t*>(L"");
        ListView_InsertItem(list.window, &item);
    }
    // More rows than the list shows bring its vertical scroll bar, fewer take it away.
    FitColumns(list);
}

void ReportLists::SetCell(HWND list, int row, int column, const std::string& text) {
    std::wstring wide = Wide(text);
    wchar_t current[256] = L"";
    ListView_GetItemText(list, row, column, current, 256);
    // Writing a cell makes the list redraw it, so an unchanged text is left alone. At most 255
    // characters are read back, so a longer text counts as changed each time.
    if (wide != current) ListView_SetItemText(list, row, column, wide.data());
}

void ReportLists::Show(const FrameReport& report) {
    HWND callbacks = callbacks_.window;
    SetRowCount(callbacks_, int(report.callbacks.size()));
    for (size_t i = 0; i < report.callbacks.size(); ++i) {
        const CallbackReport& c = report.callbacks[i];
        int row = int(i);
        SetCell(callbacks, row, 0, c.element);
        SetCell(callbacks, row, 1, c.text_callback ? "text" : "value");
        SetCell(callbacks, row, 2, ResultText(c.result));
        SetCell(callbacks, row, 3, BitsText(c.result));
        // The missing second result is tested for first, since the text for a difference reads its
        // value.
        std::string versus = !c.under_double_precision ? "(drawn under it)"
                             : c.differs() ? "DIFFERS: " + ResultText(*c.under_double_precision)
                                           : "the same";
        SetCell(callbacks, row, 4, versus);
        SetCell(callbacks, row, 5,
                c.text_callback ? QuotedText(c.text) + " [" + std::to_string(c.char_count) + "]" : "");
        SetCell(callbacks, row, 6,
                c.changed_word() ? "CHANGED to " + WordText(c.word_left) : WordText(c.word_left));
    }
    SetRowCount(services_, int(report.services.size()));
    for (size_t i = 0; i < report.services.size(); ++i) {
        SetCell(services_.window, int(i), 0, report.services[i].first);
        SetCell(services_.window, int(i), 1, std::to_string(report.services[i].second));
    }
}

void ReportLists::Paint() {
    // UpdateWindow paints a list at once if it has anything to redraw, instead of waiting for the
    // message loop to get to it.
    UpdateWindow(callbacks_.window);
    UpdateWindow(services_.window);
}

void ReportLists::Clear() {
    ListView_DeleteAllItems(callbacks_.window);
    ListView_DeleteAllItems(services_.window);
    // Emptied lists lose their vertical scroll bars, so the columns are fitted to the wider client
    // area.
    FitColumns(callbacks_);
    FitColumns(services_);
}
