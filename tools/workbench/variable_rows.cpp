/*
 * Turns a list of tokens into rows of child controls and keeps each row's slider, box and text
 * lines in step. Values come in through Show, which asks a callback for each token and rewrites
 * the rows whose bits differ. The user's edits come in through OnCommand and OnScroll, which bring
 * the row's other control into line and then report through on_change. The rows' own writes to
 * controls can send notifications to the same handlers, so updating_ is raised around them.
 * Rebuild has to come first, since the other calls work on the rows it makes.
 */
#include "variable_rows.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "drawing_variables.h"
#include "variable_setting.h"
#include "window_text.h"
#include "workbench_ids.h"

namespace {

// Values are compared by bit pattern, so that a NaN equals itself and is not rewritten at each
// Show, while 0 and -0 count as different.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

constexpr double kFeet = 0.0;
constexpr double kMetres = 2.0;

// These two undo the id sum: 1018 is row 2, part 2, its box. An id below kRowBase has to be ruled
// out first, as RowOf does, because 999 would divide to row 0.
int RowOfId(int id) { return (id - kRowBase) / kRowStride; }
int PartOfId(int id) { return (id - kRowBase) % kRowStride; }

}  // namespace

// The control is made at a token size in the corner, and Layout gives it its real place. For a
// child window the menu argument carries the id.
HWND VariableRows::Control(const wchar_t* type, DWORD style, int id, const std::wstring& text) {
    HWND control = CreateWindowExW(0, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                   parent_, HMENU(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, WPARAM(font_), TRUE);
    return control;
}

void VariableRows::Clear() {
    for (Row& row : rows_)
        for (HWND control : {row.label, row.slider, row.box, row.mark, row.meaning, row.range})
            if (control) DestroyWindow(control);
    rows_.clear();
    tokens_.clear();
}

void VariableRows::Rebuild(const std::vector<uint32_t>& tokens, const std::set<uint32_t>& read) {
    Clear();
    tokens_ = tokens;
    updating_ = true;
    for (size_t r = 0; r < tokens.size(); ++r) {
        Row row;
        row.token = tokens[r];
        row.read = read.count(row.token) > 0;
        int id = kRowBase + int(r) * kRowStride;
        row.label = Control(L"STATIC", SS_LEFT | SS_NOPREFIX, id + kRowLabel, Wide(RowLabel(row.token)));
        if (row.token == kUnitsToken) {
            row.slider = Control(WC_COMBOBOXW, CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, id + kRowSlider);
        } else {
            // It has no range yet: row.scale.positions is still 0, which makes the first ShowValue
            // set one.
            row.slider = Control(TRACKBAR_CLASSW, TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, id + kRowSlider);
        }
        row.box = Control(L"EDIT", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, id + kRowBox);
        row.mark = Control(L"STATIC", SS_CENTER, id + kRowMark);
        row.meaning = Control(L"STATIC", SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS, id + kRowMeaning);
        row.range = Control(L"STATIC", SS_LEFT | SS_NOPREFIX, id + kRowRange,
                            row.token == kUnitsToken ? L"feet or metres" : L"");
        rows_.push_back(row);
    }
    updating_ = false;
}

int VariableRows::Layout(int x, int y, int width) {
    constexpr int kLabel = 140, kBox = 120, kMark = 18, kGap = 6, kChoice = 260;
    // The slider takes what the fixed columns leave: at a width of 700 that is 700 - 140 - 120 -
    // 18 - 18 = 404.
    int slider = width - kLabel - kBox - kMark - 3 * kGap;
    for (size_t r = 0; r < rows_.size(); ++r) {
        const Row& row = rows_[r];
        int top = y + int(r) * kRowHeight;
        MoveWindow(row.label, x, top + 4, kLabel, 18, TRUE);
        // A combo box's height includes its drop-down list, hence 120 against the trackbar's 24.
        bool combo = row.token == kUnitsToken;
        // The units choice no wider than its words need, however long the sliders beside it.
        MoveWindow(row.slider, x + kLabel + kGap, top, combo ? std::min(slider, kChoice) : slider,
                   combo ? 120 : 24, TRUE);
        MoveWindow(row.box, x + kLabel + kGap + slider + kGap, top, kBox, 22, TRUE);
        MoveWindow(row.mark, x + width - kMark, top + 3, kMark, 18, TRUE);
        MoveWindow(row.meaning, x + kLabel + kGap, top + 25, width - kLabel - kGap, 18, TRUE);
        MoveWindow(row.range, x + 8, top + 25, kLabel - 8, 18, TRUE);
    }
    return int(rows_.size()) * kRowHeight;
}

void VariableRows::SetText(HWND control, const std::wstring& text) {
    // Writing equal text again would repaint the control and, in the box, send the caret back to
    // the start.
    if (WindowText(control) != text) SetWindowTextW(control, text.c_str());
}

void VariableRows::FillUnitsChoice(Row& row, double value) {
    SendMessageW(row.slider, CB_RESETCONTENT, 0, 0);
    SendMessageW(row.slider, CB_ADDSTRING, 0, LPARAM(L"feet (0)"));
    SendMessageW(row.slider, CB_ADDSTRING, 0, LPARAM(L"metres (2)"));
    int selected = AltitudeInMetres(value) ? 1 : 0;
    // A value that is neither plain 0 nor metres gets a third entry that spells it out, so the
    // choice does not pass it off as 0. The list is refilled each time because this entry depends
    // on the value.
    if (Bits(value) != Bits(kFeet) && !AltitudeInMetres(value)) {
        std::wstring other = L"feet: " + Wide(ValueText(value)) + L" is not 2";
        SendMessageW(row.slider, CB_ADDSTRING, 0, LPARAM(other.c_str()));
        selected = 2;
    }
    SendMessageW(row.slider, CB_SETCURSEL, selected, 0);
}

void VariableRows::ShowMeaning(Row& row, double value) {
    std::wstring meaning = WideFromUtf8(ValueMeaning(row.token, value, value_of_));
    // The later line wins: this notice replaces the meaning, and a refusal then goes in front of
    // whichever is there, as in "no value; still 2500".
    if (!row.read) meaning = L"the gauge does not read this variable";
    if (row.refused) meaning = row.refusal + L"; still " + (meaning.empty() ? Wide(ValueText(value)) : meaning);
    SetText(row.meaning, meaning);
    SetText(row.mark, row.refused ? L"\u2717" : L"");
}

void VariableRows::ShowValue(Row& row, double value, bool rewrite_box) {
    updating_ = true;
    row.shown = Bits(value);
    row.has_shown = true;
    if (row.token == kUnitsToken) {
        FillUnitsChoice(row, value);
    } else {
        bool metres = AltitudeInMetres(value_of_(kUnitsToken));
        // The range has to be in place before TBM_SETPOS below, since a trackbar holds a position
        // to its range. It is made at the first showing and again when the altitude's unit
        // changes.
        if (!row.scale.positions || metres != row.metres) {
            row.scale = ScaleFor(row.token, metres);
            row.metres = metres;
            SendMessageW(row.slider, TBM_SETRANGEMIN, FALSE, 0);
            SendMessageW(row.slider, TBM_SETRANGEMAX, FALSE, row.scale.positions);
            SendMessageW(row.slider, TBM_SETLINESIZE, 0, 1);
            // A page is a twentieth of the range: the altitude's 3200 positions give 160, which is
            // 800 units of height.
            SendMessageW(row.slider, TBM_SETPAGESIZE, 0, std::max(1, row.scale.positions / 20));
            SetText(row.range, WideFromUtf8(row.scale.low_label + " \u2026 " + row.scale.high_label));
        }
        SendMessageW(row.slider, TBM_SETPOS, TRUE, row.scale.PositionOf(value));
    }
    if (rewrite_box) {
        SetText(row.box, Wide(ValueText(value)));
        row.refused = false;
    }
    updating_ = false;
}

void VariableRows::Show(const std::function<double(uint32_t)>& value_of) {
    value_of_ = value_of;
    for (Row& row : rows_) {
        double value = value_of(row.token);
        // The altitude's slider depends on the units variable as well, so it is made again even
        // when the altitude itself has not changed. In that case the box is not rewritten, and
        // text being typed there stays.
        bool altitude_unit_changed = row.token == 74 && row.scale.positions &&
                                     row.metres != AltitudeInMetres(value_of(kUnitsToken));
        if (!row.has_shown || row.shown != Bits(value) || altitude_unit_changed)
            ShowValue(row, value, !row.has_shown || row.shown != Bits(value));
        // Done for unchanged rows too, since ValueMeaning is also given the means to look up other
        // variables.
        ShowMeaning(row, value);
    }
}

VariableRows::Row* VariableRows::RowOf(int id) {
    if (id < kRowBase) return nullptr;
    size_t r = size_t(RowOfId(id));
    return r < rows_.size() ? &rows_[r] : nullptr;
}

void VariableRows::Changed(Row& row, double value) {
    // Noted before on_change runs, so that a Show with the same value finds nothing to rewrite:
    // "1.50" being typed is not turned into "1.5".
    row.shown = Bits(value);
    row.has_shown = true;
    if (on_change) on_change(row.token, value);
}

bool VariableRows::OnCommand(WPARAM wparam, LPARAM) {
    int id = LOWORD(wparam), code = HIWORD(wparam);
    Row* row = RowOf(id);
    if (!row) return false;
    if (updating_) return true;
    if (PartOfId(id) == kRowBox && code == EN_CHANGE) {
        std::string text = Narrow(WindowText(row->box));
        double value = 0;
        std::string why;
        if (text.empty()) why = "no value";
        if (text.empty() || !ParseValue(text, value, why)) {
            row->refused = true;
            // The syntax's examples are what the box's own "still ..." makes plain; the reason stays.
            row->refusal = Wide(why.substr(0, why.find(" (write")));
        } else {
            row->refused = false;
            updating_ = true;
            // The slider stops at its end while the exact value goes on to Changed: 20000 typed
            // for the altitude leaves the slider at 15000.
            if (row->token == kUnitsToken) FillUnitsChoice(*row, value);
            else SendMessageW(row->slider, TBM_SETPOS, TRUE, row->scale.PositionOf(value));
            updating_ = false;
            Changed(*row, value);
        }
        // After a refusal `value` is not the one in force, so the value is asked for again.
        ShowMeaning(*row, value_of_ ? value_of_(row->token) : value);
    } else if (PartOfId(id) == kRowSlider && code == CBN_SELCHANGE && row->token == kUnitsToken) {
        LRESULT selected = SendMessageW(row->slider, CB_GETCURSEL, 0, 0);
        // The third entry, or no selection, changes nothing.
        if (selected == 0 || selected == 1) {
            double value = selected == 1 ? kMetres : kFeet;
            ShowValue(*row, value, true);
            Changed(*row, value);
        }
    }
    return true;
}

bool VariableRows::OnScroll(HWND trackbar) {
    for (Row& row : rows_) {
        if (row.slider != trackbar || row.token == kUnitsToken) continue;
        if (updating_) return true;
        // The value comes from the position alone, so a typed 2503, shown at position 701, becomes
        // 2505 if the slider reports that same position.
        double value = row.scale.ValueAt(int(SendMessageW(trackbar, TBM_GETPOS, 0, 0)));
        updating_ = true;
        SetText(row.box, Wide(ValueText(value)));
        updating_ = false;
        row.refused = false;
        Changed(row, value);
        return true;
    }
    return false;
}

bool VariableRows::IsQuiet(HWND control) const {
    for (const Row& row : rows_)
        if (control == row.range) return true;
    return false;
}

bool VariableRows::IsRefusal(HWND control) const {
    for (const Row& row : rows_)
        if ((control == row.meaning || control == row.mark) && row.refused) return true;
    return false;
}
