// One row of controls for each host variable the gauge reads: its label, a slider over a range that
// fits it (variable_scales.h) or, for the units selector, a feet/metres choice, and a box for the
// exact value in the --set syntax. Below the slider the row says what the value means; a box whose
// text does not parse is marked beside it, says why below, and changes nothing.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "variable_scales.h"

class VariableRows {
public:
    static constexpr int kRowHeight = 46;

    VariableRows(HWND parent, HFONT font) : parent_(parent), font_(font) {}
    ~VariableRows() { Clear(); }

    // Called when the user changes a value through a row.
    std::function<void(uint32_t token, double value)> on_change;

    // Makes one row per token, in order; `read` says which of them the gauge reads.
    void Rebuild(const std::vector<uint32_t>& tokens, const std::set<uint32_t>& read);
    const std::vector<uint32_t>& tokens() const { return tokens_; }
    // Places the rows from (x, y) down; returns the height they take.
    int Layout(int x, int y, int width);
    // Shows `values` (unset tokens take `value_of`): rows whose value changed are rewritten, a box
    // being typed into is left alone while it holds the value.
    void Show(const std::function<double(uint32_t)>& value_of);

    // The window's notifications; true when one was for a row.
    bool OnCommand(WPARAM wparam, LPARAM lparam);
    bool OnScroll(HWND trackbar);
    // Whether `control` is a row's text that must show in the colour of a refusal.
    bool IsRefusal(HWND control) const;
    // Whether `control` is a row's text of less weight (the slider's ends), shown in grey.
    bool IsQuiet(HWND control) const;

private:
    struct Row {
        uint32_t token = 0;
        bool read = true;
        HWND label = nullptr, slider = nullptr, box = nullptr, mark = nullptr, meaning = nullptr,
             range = nullptr;
        SliderScale scale;
        bool metres = false;     // the unit the altitude slider was made for
        uint64_t shown = 0;      // the bits of the value the row shows
        bool has_shown = false;
        bool refused = false;    // the box holds text that does not parse
        std::wstring refusal;
    };

    void Clear();
    HWND Control(const wchar_t* type, DWORD style, int id, const std::wstring& text = L"");
    void ShowValue(Row& row, double value, bool rewrite_box);
    void ShowMeaning(Row& row, double value);
    void FillUnitsChoice(Row& row, double value);
    void SetText(HWND control, const std::wstring& text);
    void Changed(Row& row, double value);
    Row* RowOf(int id);

    HWND parent_;
    HFONT font_;
    std::vector<uint32_t> tokens_;
    std::vector<Row> rows_;
    std::function<double(uint32_t)> value_of_;
    bool updating_ = false;  // the rows' own changes to their controls are not the user's
};
