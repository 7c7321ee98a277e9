#include "report_lists.h"

#include <commctrl.h>

#include "window_text.h"
#include "workbench_ids.h"

namespace {

HWND MakeList(HWND parent, HFONT font, int id,
              const std::vector<std::pair<const wchar_t*, int>>& columns) {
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
        column.pszText = const_cast<wchar_t*>(columns[i].first);
        column.cx = columns[i].second;
        ListView_InsertColumn(list, int(i), &column);
    }
    return list;
}

}  // namespace

ReportLists::ReportLists(HWND parent, HFONT font) {
    callbacks_ = MakeList(parent, font, kCallbackList,
                          {{L"element", 190}, {L"callback", 58}, {L"result (%.17g)", 150},
                           {L"64 bits", 140}, {L"under 0x027F", 150}, {L"text [char_count]", 110},
                           {L"word it left ", 110}});
    services_ = MakeList(parent, font, kServiceList, {{L"service", 150}, {L"calls", 50}});
}

void ReportLists::Layout(int x, int y, int width, int height) {
    constexpr int kServices = 230, kGap = 8;
    MoveWindow(callbacks_, x, y, width - kServices - kGap, height, TRUE);
    MoveWindow(services_, x + width - kServices, y, kServices, height, TRUE);
}

void ReportLists::SetRowCount(HWND list, int rows) {
    int have = ListView_GetItemCount(list);
    for (; have > rows; --have) ListView_DeleteItem(list, have - 1);
    for (; have < rows; ++have) {
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = have;
        item.pszText = const_cast<wchar_t*>(L"");
        ListView_InsertItem(list, &item);
    }
}

void ReportLists::SetCell(HWND list, int row, int column, const std::string& text) {
    std::wstring wide = Wide(text);
    wchar_t current[256] = L"";
    ListView_GetItemText(list, row, column, current, 256);
    if (wide != current) ListView_SetItemText(list, row, column, wide.data());
}

void ReportLists::Show(const FrameReport& report) {
    SetRowCount(callbacks_, int(report.callbacks.size()));
    for (size_t i = 0; i < report.callbacks.size(); ++i) {
        const CallbackReport& c = report.callbacks[i];
        int row = int(i);
        SetCell(callbacks_, row, 0, c.element);
        SetCell(callbacks_, row, 1, c.text_callback ? "text" : "value");
        SetCell(callbacks_, row, 2, ResultText(c.result));
        SetCell(callbacks_, row, 3, BitsText(c.result));
        std::string versus = !c.under_double_precision ? "(drawn under it)"
                             : c.differs() ? "DIFFERS: " + ResultText(*c.under_double_precision)
                                           : "the same";
        SetCell(callbacks_, row, 4, versus);
        SetCell(callbacks_, row, 5,
                c.text_callback ? QuotedText(c.text) + " [" + std::to_string(c.char_count) + "]" : "");
        SetCell(callbacks_, row, 6,
                c.changed_word() ? "CHANGED to " + WordText(c.word_left) : WordText(c.word_left));
    }
    SetRowCount(services_, int(report.services.size()));
    for (size_t i = 0; i < report.services.size(); ++i) {
        SetCell(services_, int(i), 0, report.services[i].first);
        SetCell(services_, int(i), 1, std::to_string(report.services[i].second));
    }
}

void ReportLists::Clear() {
    ListView_DeleteAllItems(callbacks_);
    ListView_DeleteAllItems(services_);
}
