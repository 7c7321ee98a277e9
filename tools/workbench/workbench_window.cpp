/*
 * Runs the workbench's main window: it loads a module through session_, draws its frames and shows
 * the picture next to the variables, the scenario and the lists of what the gauge did. User input,
 * the play timer and the feed change values_, word_ or the module and then call RequestFrame,
 * which marks a frame pending and invalidates the view. The view's before_paint hook draws that
 * frame and its after_paint hook closes the timing. Layouts can be put off in the same way,
 * through a flag and a posted message. MakeControls must run before anything that shows or lays
 * out, because the other methods look their controls up in controls_.
 */
#include "workbench_window.h"

#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "animated_png.h"
#include "backdrop.h"
#include "drawing_variables.h"
#include "panel_colour.h"
#include "variable_setting.h"
#include "wall_clock.h"
#include "window_text.h"
#include "workbench_ids.h"

namespace {

constexpr UINT_PTR kWatchTimer = 1;
constexpr UINT kWatchMilliseconds = 200;  // a rebuild is picked up within two polls
constexpr UINT_PTR kPlayTimer = 2;
constexpr UINT kPlayMilliseconds = 15;   // a little faster than 60 Hz: the clock decides the frame
constexpr UINT_PTR kFeedTimer = 3;
constexpr UINT kFeedMilliseconds = 50;   // for a silent feed's staleness; datagrams say they came
// Shares the WM_APP range with kLayoutMessage below. Both arrive at this window and are told apart
// in Handle, so their numbers must stay different.
constexpr UINT kFeedMessage = WM_APP + 41;  // the feed's socket: a datagram has arrived

constexpr int kMargin = 8;
constexpr int kRowsWidth = 540;       // the variables and the scenario, at least
constexpr int kLeftWidth = 320;       // the picture's column at least, for the region's two lines
constexpr int kHoverHeight = 30;      // the region under the pointer: two lines
constexpr int kReportHeight = 168;    // the diagnostics lists, at least
constexpr int kHeadingHeight = 20;
constexpr COLORREF kProblemText = RGB(176, 0, 0);
constexpr COLORREF kProblemBack = RGB(255, 236, 232);

// Indexes into latency_, which holds seconds. kQueryLatency takes the same number as its wparam,
// so reordering these changes what a sender of that message gets back.
enum Latency { kWhole, kGaugeFrame, kReference, kBackdrop, kLists, kPaint, kBeforeFrame };

constexpr UINT kLayoutMessage = WM_APP + 40;  // the window's own: RequestLayout

// The zoom choices and backdrop choices, in the order of their combo boxes.
constexpr int kZooms[] = {1, 2, 3, 4};

// The caller owns the font and must delete it. cbSize has to be filled in before the call, since
// Windows uses it to tell which layout of the structure it was given.
HFONT MessageFont(bool bold) {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    if (bold) metrics.lfMessageFont.lfWeight = FW_BOLD;
    return CreateFontIndirectW(&metrics.lfMessageFont);
}

// Six digits and the terminating zero take seven of the eight places. The mask drops a top byte,
// which would otherwise make the text longer: 0x505860 gives "505860", and 0x60 gives "000060".
std::wstring ColourText(uint32_t colour) {
    wchar_t text[8];
    swprintf(text, 8, L"%06X", colour & 0xFFFFFF);
    return text;
}

// Both kinds of slash end a folder, so "a\b/c.txt" gives "c.txt". A path without either comes back
// unchanged.
std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "12.35", "0", "24": seconds as a scenario's times are written, without needless zeros.
std::wstring Seconds(double seconds, int decimals) {
    wchar_t text[32];
    swprintf(text, 32, L"%.*f", decimals, seconds);
    std::wstring shown = text;
    // Zeros are cut only behind a decimal point: "12.350" becomes "12.35", and "24.000" becomes
    // "24." and then "24". Without this test "100", written with no decimals, would shrink to "1".
    if (shown.find(L'.') != std::wstring::npos) {
        shown.erase(shown.find_last_not_of(L'0') + 1);
        if (shown.back() == L'.') shown.pop_back();
    }
    return shown;
}

}  // namespace

WorkbenchWindow::WorkbenchWindow(const std::string& path, const WorkbenchOptions& options)
    : path_(path),
      options_(options),
      session_(path, options.gauges),
      values_(options.values),
      word_(options.control_word),
      zoom_(options.zoom),
      checkerboard_(options.checkerboard),
      panel_colour_(options.panel),
      mouse_areas_(options.mouse_areas) {
    // Told before the first load, which happens in WM_CREATE. The constructor itself loads nothing
    // and makes no window.
    session_.PreferGauge(options.gauge);
}

// A window does not take over a font handed to it with WM_SETFONT, so the two made in MakeControls
// are deleted here. Both are tested because MakeControls may not have run.
WorkbenchWindow::~WorkbenchWindow() {
    if (font_) DeleteObject(font_);
    if (bold_) DeleteObject(bold_);
}

// Passing this as the last argument of CreateWindowExW is what lets Procedure find the object.
// WM_CREATE is handled inside that call, so the controls, the first load and the first sizing are
// done by the time it returns. The 1260 by 900 given here is therefore provisional: FitToPicture
// replaces it once there is a picture.
bool WorkbenchWindow::Create(int show) {
    WNDCLASSW main{};
    main.lpfnWndProc = &WorkbenchWindow::Procedure;
    main.hInstance = GetModuleHandleW(nullptr);
    main.hCursor = LoadCursor(nullptr, IDC_ARROW);
    main.hIcon = LoadIcon(nullptr, IDI_APPLICATION);
    main.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    main.lpszClassName = kWorkbenchClass;
    RegisterClassW(&main);
    window_ = CreateWindowExW(0, kWorkbenchClass, L"gauge-workbench",
                              WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1260, 900, nullptr,
                              nullptr, main.hInstance, this);
    if (!window_) return false;
    ShowWindow(window_, show);
    UpdateWindow(window_);
    return true;
}

// window_ is set at WM_NCCREATE because Handle needs it while CreateWindowExW is still running,
// before Create gets the handle back. Windows sends some messages, such as WM_GETMINMAXINFO, even
// earlier; the stored pointer is still null then, and they go to the default procedure.
LRESULT CALLBACK WorkbenchWindow::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(create->lpCreateParams));
        static_cast<WorkbenchWindow*>(create->lpCreateParams)->window_ = window;
    }
    auto* self = reinterpret_cast<WorkbenchWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, wparam, lparam)
                : DefWindowProcW(window, message, wparam, lparam);
}

// The id serves twice, as the child id that comes back in WM_COMMAND and as the key in controls_,
// so reusing one would lose the earlier control's handle. The size of 10 by 10 is a placeholder
// until Layout. font_ and window_ must already be set.
HWND WorkbenchWindow::Control(const wchar_t* type, const wchar_t* text, DWORD style, int id,
                              DWORD ex_style) {
    HWND control = CreateWindowExW(ex_style, type, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10,
                                   window_, HMENU(INT_PTR(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, WPARAM(font_), TRUE);
    controls_[id] = control;
    return control;
}

void WorkbenchWindow::MakeControls() {
    // The fonts come first, since Control gives font_ to each control it makes.
    font_ = MessageFont(false);
    bold_ = MessageFont(true);
    constexpr int kLabelBase = 900;  // the toolbar's labels, which nothing refers to
    int label = kLabelBase;
    // Captions take their ids in the order they are made: 900 to 903 for the four on the toolbar
    // and 904 for the frames per second label. Layout writes these numbers out, so a caption added
    // in between shifts the later ones and Layout's numbers must follow.
    auto caption = [&](const wchar_t* text) { Control(L"STATIC", text, SS_LEFT | SS_CENTERIMAGE, label++); };

    caption(L"Gauge");
    Control(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_TABSTOP | WS_VSCROLL, kGaugeChoice);
    caption(L"Zoom");
    HWND zoom = Control(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_TABSTOP, kZoomChoice);
    for (int z : kZooms) {
        std::wstring text = std::to_wstring(z) + L"\u00D7";
        SendMessageW(zoom, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    // The index is the zoom less one because kZooms runs 1, 2, 3, 4 without gaps: zoom 3 selects
    // index 2. Other choices in kZooms would need a search here.
    SendMessageW(zoom, CB_SETCURSEL, zoom_ - 1, 0);
    caption(L"Under it");
    HWND backdrop = Control(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_TABSTOP, kBackdropChoice);
    SendMessageW(backdrop, CB_ADDSTRING, 0, LPARAM(L"panel colour"));
    SendMessageW(backdrop, CB_ADDSTRING, 0, LPARAM(L"checkerboard"));
    SendMessageW(backdrop, CB_SETCURSEL, checkerboard_ ? 1 : 0, 0);
    Control(L"EDIT", ColourText(panel_colour_).c_str(), ES_AUTOHSCROLL | ES_UPPERCASE | WS_TABSTOP,
            kPanelColourBox, WS_EX_CLIENTEDGE);
    SendMessageW(controls_[kPanelColourBox], EM_LIMITTEXT, 6, 0);
    Control(L"BUTTON", L"\u2026", BS_PUSHBUTTON | WS_TABSTOP, kPanelColourButton);
    Control(L"BUTTON", L"Mouse areas", BS_AUTOCHECKBOX | WS_TABSTOP, kMouseAreasCheck);
    SendMessageW(controls_[kMouseAreasCheck], BM_SETCHECK, mouse_areas_ ? BST_CHECKED : BST_UNCHECKED, 0);
    caption(L"x87 word");
    HWND words = Control(WC_COMBOBOXW, L"", CBS_DROPDOWNLIST | WS_TABSTOP, kControlWordChoice);
    int chosen = 0;
    // The entries are added in the order of ControlWordChoices, and OnCommand turns the selected
    // index back into a word through the same list. Sorting the combo box would break that match.
    for (size_t i = 0; i < ControlWordChoices().size(); ++i) {
        const ControlWordChoice& choice = ControlWordChoices()[i];
        std::wstring text = Wide(WordText(choice.word)) + L": " + Wide(choice.meaning);
        SendMessageW(words, CB_ADDSTRING, 0, LPARAM(text.c_str()));
        if (choice.word == word_) chosen = int(i);
    }
    SendMessageW(words, CB_SETCURSEL, chosen, 0);
    Control(L"BUTTON", L"Reload", BS_PUSHBUTTON | WS_TABSTOP, kReloadButton);

    Control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX, kMessageText);
    view_ = std::make_unique<GaugeView>(window_, kGaugeViewControl);
    // Drawing from the paint hook is what merges requests: however many changes arrive before the
    // view paints, the gauge draws one frame with the latest values.
    view_->before_paint = [this] { DrawPendingFrame(); };
    view_->after_paint = [this] { AfterPaint(); };
    view_->on_hover = [this](int region) { ShowHover(region); };
    view_->SetZoom(zoom_);
    // Wrapped where the picture's column is narrow: its codes come last and must show.
    Control(L"STATIC", L"", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kHoverText);

    Control(L"STATIC", L"Variables the gauge reads", SS_LEFT, kVariablesHeading);
    SendMessageW(controls_[kVariablesHeading], WM_SETFONT, WPARAM(bold_), TRUE);
    rows_ = std::make_unique<VariableRows>(window_, font_);
    // A value edited in a row is stored before the rows are shown again, as ValueOf reads it from
    // values_. The frame is requested last and picks the value up when the view paints.
    rows_->on_change = [this](uint32_t token, double value) {
        values_[token] = value;
        rows_->Show([this](uint32_t t) { return ValueOf(t); });
        RequestFrame();
    };

    Control(L"STATIC", L"Scenario", SS_LEFT, kScenarioHeading);
    SendMessageW(controls_[kScenarioHeading], WM_SETFONT, WPARAM(bold_), TRUE);
    Control(L"BUTTON", L"Open\u2026", BS_PUSHBUTTON | WS_TABSTOP, kScenarioOpenButton);
    // Two lines, wrapped: a refusal names the file, its line and what is wrong.
    Control(L"STATIC", L"none open", SS_LEFT | SS_NOPREFIX | SS_EDITCONTROL, kScenarioName);
    Control(L"BUTTON", L"Play", BS_PUSHBUTTON | WS_TABSTOP, kScenarioPlayButton);
    Control(TRACKBAR_CLASSW, L"", TBS_HORZ | TBS_NOTICKS | WS_TABSTOP, kScenarioScrub);
    Control(L"STATIC", L"", SS_LEFT, kScenarioTime);
    Control(L"STATIC", L"frames per second", SS_RIGHT | SS_CENTERIMAGE, label++);
    Control(L"EDIT", std::to_wstring(options_.fps).c_str(), ES_NUMBER | WS_TABSTOP, kScenarioFpsBox, WS_EX_CLIENTEDGE);
    Control(L"BUTTON", L"Export animation\u2026", BS_PUSHBUTTON | WS_TABSTOP, kScenarioExportButton);

    Control(L"STATIC", L"What the gauge did in the frame on screen", SS_LEFT, kReportHeading);
    SendMessageW(controls_[kReportHeading], WM_SETFONT, WPARAM(bold_), TRUE);
    Control(L"BUTTON", L"Copy report", BS_PUSHBUTTON | WS_TABSTOP, kCopyReportButton);
    lists_ = std::make_unique<ReportLists>(window_, font_);
    EnableScenarioControls();

    // Made without Control, so it keeps the status bar's own font. It is entered in controls_ by
    // hand for Layout and ShowStatus.
    HWND status = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0,
                                  0, 0, 0, window_, HMENU(INT_PTR(kStatusBar)),
                                  GetModuleHandleW(nullptr), nullptr);
    controls_[kStatusBar] = status;
}

// Works from the top down, since each band starts where the one above ended: toolbar, message, the
// two columns side by side, then the lists. On the way it also works out content_size_, which
// FitToPicture uses, so a change to a gap or a height here usually has to be made in that sum too.
void WorkbenchWindow::Layout() {
    RECT client;
    GetClientRect(window_, &client);
    int width = client.right, height = client.bottom;
    HWND status = controls_[kStatusBar];
    // A status bar places itself along the bottom edge when it gets WM_SIZE. Its box is measured
    // after that, so that status_height is up to date.
    SendMessageW(status, WM_SIZE, 0, 0);
    RECT status_box;
    GetWindowRect(status, &status_box);
    int status_height = status_box.bottom - status_box.top;
    // These are right edges, with -1 for the window's own edge. For a client 1200 wide they are
    // 600 and 900, or 900 and 1050 with a feed, whose status text then has more room in the first
    // part.
    int parts[] = {width * (feed_ ? 3 : 2) / 4, width * (feed_ ? 7 : 6) / 8, -1};
    SendMessageW(status, SB_SETPARTS, 3, LPARAM(parts));

    // The toolbar, left to right: each label then its control.
    struct Slot {
        int id;
        int width;
    };
    const Slot toolbar[] = {{900, 40},  {kGaugeChoice, 170},       {901, 40},
                            {kZoomChoice, 52}, {902, 56},          {kBackdropChoice, 110},
                            {kPanelColourBox, 62}, {kPanelColourButton, 24}, {kMouseAreasCheck, 104},
                            {903, 70},  {kControlWordChoice, 330}, {kReloadButton, 72}};
    int x = kMargin;
    HDC dc = GetDC(window_);
    // The captions are measured in the font they are drawn in; the device context's default font
    // would give other widths. The old font goes back before the context is released.
    HGDIOBJ old_font = SelectObject(dc, font_);
    for (const Slot& slot : toolbar) {
        bool combo = slot.id == kGaugeChoice || slot.id == kZoomChoice ||
                     slot.id == kBackdropChoice || slot.id == kControlWordChoice;
        int slot_width = slot.width;
        if (slot.id >= 900) {  // a caption: as wide as its text
            std::wstring text = WindowText(controls_[slot.id]);
            SIZE extent;
            GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
            slot_width = extent.cx + 2;
        }
        // A combo box's height includes its dropped list, so 200 is room for the choices and not
        // the height of the closed box. With 23 the list would have no room to open.
        MoveWindow(controls_[slot.id], x, kMargin, slot_width, combo ? 200 : 23, TRUE);
        x += slot_width + (slot.id >= 900 ? 5 : 14);
    }
    SelectObject(dc, old_font);
    ReleaseDC(window_, dc);
    // The last control has added its gap of 14 to x. It is taken off again and the right margin
    // put in its place.
    int toolbar_width = x - 14 + kMargin;

    int top = kMargin + 23 + 6;
    HWND message = controls_[kMessageText];
    if (shown_message_.empty()) {
        ShowWindow(message, SW_HIDE);
    } else {
        // The height comes from the line breaks in the text: one line gives 23 pixels, and two
        // give 38. What lies below moves down by that height plus 6.
        int lines = 1 + int(std::count(shown_message_.begin(), shown_message_.end(), '\n'));
        int message_height = lines * 15 + 8;
        MoveWindow(message, kMargin, top, width - 2 * kMargin, message_height, TRUE);
        ShowWindow(message, SW_SHOW);
        top += message_height + 6;
    }

    // The picture's column on the left: the view as large as the picture at the zoom, so that no
    // empty area surrounds it, within what the variables' column and the lists leave; the region
    // under the pointer below it. The variables and the scenario take the width beside it.
    int lists_bottom = height - status_height - kMargin;
    int least_report = kHeadingHeight + kReportHeight;
    // What is left for the view once the variables' least width and the lists' least height are
    // taken. A client 1200 wide leaves 1200 - 24 - 540 = 636. In a small window the difference can
    // fall below zero, which the next line catches with its lower limits.
    SIZE room = {width - 3 * kMargin - kRowsWidth, lists_bottom - least_report - kMargin - kHoverHeight - top};
    room = {std::max<LONG>(room.cx, kLeftWidth), std::max<LONG>(room.cy, 2 * GaugeView::kMargin)};
    SIZE view = view_->SizeIn(room);
    // The column can be wider than the view: a picture 200 wide still gets a column of 320, so
    // that the text under it has room.
    int column = std::max<int>(view.cx, kLeftWidth);
    MoveWindow(view_->window(), kMargin, top, view.cx, view.cy, TRUE);
    MoveWindow(controls_[kHoverText], kMargin, top + view.cy + 2, column, kHoverHeight, TRUE);
    int left_bottom = top + view.cy + 2 + kHoverHeight;

    int rows_x = kMargin + column + kMargin;
    int rows_width = width - kMargin - rows_x;
    MoveWindow(controls_[kVariablesHeading], rows_x, top, rows_width, kHeadingHeight, TRUE);
    // The rows report the height they used, and the scenario block starts from there. This is why
    // another set of variables needs a whole new layout.
    int rows_bottom = top + kHeadingHeight + rows_->Layout(rows_x, top + kHeadingHeight, rows_width);

    int y = rows_bottom + 10;
    MoveWindow(controls_[kScenarioHeading], rows_x, y, rows_width, kHeadingHeight, TRUE);
    y += kHeadingHeight;
    MoveWindow(controls_[kScenarioOpenButton], rows_x, y, 72, 23, TRUE);
    MoveWindow(controls_[kScenarioName], rows_x + 80, y, rows_width - 80, 28, TRUE);
    y += 29;
    MoveWindow(controls_[kScenarioPlayButton], rows_x, y, 72, 23, TRUE);
    MoveWindow(controls_[kScenarioScrub], rows_x + 80, y, rows_width - 80 - 150, 24, TRUE);
    MoveWindow(controls_[kScenarioTime], rows_x + rows_width - 146, y + 4, 146, 18, TRUE);
    y += 29;
    MoveWindow(controls_[904], rows_x, y, 110, 23, TRUE);
    MoveWindow(controls_[kScenarioFpsBox], rows_x + 116, y, 40, 22, TRUE);
    MoveWindow(controls_[kScenarioExportButton], rows_x + 164, y, 140, 23, TRUE);
    int right_bottom = y + 23;

    // The lists below the taller column, down to the status bar; they keep their least height
    // however little room the window has.
    int report_top = std::min(std::max(left_bottom, right_bottom) + kMargin, lists_bottom - least_report);
    MoveWindow(controls_[kReportHeading], kMargin, report_top + 3, width - 2 * kMargin - 110,
               kHeadingHeight - 3, TRUE);
    MoveWindow(controls_[kCopyReportButton], width - kMargin - 100, report_top - 3, 100, 23, TRUE);
    lists_->Layout(kMargin, report_top + kHeadingHeight, width - 2 * kMargin,
                   lists_bottom - report_top - kHeadingHeight);

    // The client size at which everything shows whole: the picture, the variables' column at its
    // least width, the lists with every column at its own width.
    SIZE whole = view_->SizeIn({LONG_MAX / 2, LONG_MAX / 2});
    // The widest of three demands: both columns, the lists, and the toolbar. A picture 700 wide
    // asks for 8 + 700 + 8 + 540 + 8 = 1264 through the first.
    content_size_.cx = std::max({kMargin + std::max<int>(whole.cx, kLeftWidth) + kMargin + kRowsWidth + kMargin,
                                 kMargin + ReportLists::WantedWidth() + kMargin, toolbar_width});
    // Here top already includes the message, if one is shown, so a longer message makes the wanted
    // window taller.
    content_size_.cy = std::max<int>(top + whole.cy + 2 + kHoverHeight, right_bottom) + kMargin +
                       least_report + kMargin + status_height;

    // Where a control was, the window's own background again: nothing of it may stay behind.
    RedrawWindow(window_, nullptr, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_ALLCHILDREN);
    // Lowered at the end, so a request made during this layout counts as met. A message still in
    // the queue finds the flag down and does nothing.
    layout_pending_ = false;
}

// ShowPicture and ShowMessage call this while the view is about to paint. Posting puts the moving
// of windows off until that paint is over, and the flag turns several requests into one layout.
void WorkbenchWindow::RequestLayout() {
    if (layout_pending_) return;
    layout_pending_ = true;
    PostMessageW(window_, kLayoutMessage, 0, 0);
}

// With shrink the window takes the picture's size exactly, as at the start; without it the window
// can grow but does not get smaller. Layout runs first because content_size_ is its result. The
// resize at the end brings WM_SIZE, which lays everything out again at the new size.
void WorkbenchWindow::FitToPicture(bool shrink) {
    Layout();
    if (session_.picture().pixels.empty()) return;
    if (IsZoomed(window_) || IsIconic(window_)) return;  // the user's choice of size stands
    RECT client;
    GetClientRect(window_, &client);
    SIZE wanted = content_size_;
    // Each direction is decided for itself: content of 1100 by 700 in a client of 1260 by 650
    // gives 1260 by 700.
    if (!shrink) wanted = {std::max(wanted.cx, client.right), std::max(wanted.cy, client.bottom)};
    RECT frame = {0, 0, wanted.cx, wanted.cy};
    // Turns the client size into the size of the whole window with its borders and title. The left
    // and top of the result are negative, so the width and height below are taken as differences.
    // FALSE says that there is no menu bar.
    AdjustWindowRectEx(&frame, DWORD(GetWindowLongW(window_, GWL_STYLE)), FALSE,
                       DWORD(GetWindowLongW(window_, GWL_EXSTYLE)));
    RECT work, now;
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window_, &now);
    int w = frame.right - frame.left, h = frame.bottom - frame.top;
    int most_w = work.right - work.left, most_h = work.bottom - work.top;
    // Where the screen is too small one way, the view scrolls that way, and its scroll bar takes
    // room the other way.
    if (h > most_h) w += GetSystemMetrics(SM_CXVSCROLL);
    // Uses w after the line above may have widened it, so a vertical scroll bar that pushes the
    // width past the screen brings room for a horizontal one too. Both tests must come before the
    // sizes are cut to the work area, or neither could be true.
    if (w > most_w) h += GetSystemMetrics(SM_CYHSCROLL);
    w = std::min(w, most_w);
    h = std::min(h, most_h);
    if (w == now.right - now.left && h == now.bottom - now.top) return;
    // Kept on the work area: a window that grows to the right or down is moved back as far as it
    // must be.
    int x = std::max<LONG>(work.left, std::min<LONG>(now.left, work.right - w));
    // With a work area from 0 to 1040, a window 900 high whose top is at 300 moves up to 140. The
    // outer max brings down a window that began above the work area. As h is at most the area's
    // height, the two limits cannot conflict.
    int y = std::max<LONG>(work.top, std::min<LONG>(now.top, work.bottom - h));
    SetWindowPos(window_, nullptr, x, y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// A value in values_ wins, whether it came from the command line, a row, a scenario or the feed.
// Otherwise the known variable's initial value counts, and 0 for an unknown token. Looking up adds
// nothing to values_.
double WorkbenchWindow::ValueOf(uint32_t token) const {
    auto found = values_.find(token);
    if (found != values_.end()) return found->second;
    const KnownVariable* known = FindKnownVariable(token);
    return known ? known->initial_value : 0.0;
}

// ---- the module -------------------------------------------------------------------------------

void WorkbenchWindow::Reload() {
    // The files are accepted before the load, not after it: the next poll then does not load the
    // same build again, while a file written during the load still counts as changed.
    for (FileWatch& watch : watches_) watch.Accept();
    if (session_.Load()) ForgetReport();
    AfterLoad();
}

void WorkbenchWindow::WatchFiles() {
    std::vector<std::string> files = session_.watched_files();
    std::vector<std::string> watched;
    for (const FileWatch& watch : watches_) watched.push_back(watch.path());
    // The order of the files counts in this comparison. When the list is unchanged the watches
    // stay as they are, together with what they last saw.
    if (files == watched) return;
    // A panel's new line names a module the last build had not: watched from now on, as it is now.
    std::vector<FileWatch> watches;
    for (const std::string& file : files) {
        auto kept = std::find_if(watches_.begin(), watches_.end(), [&](const FileWatch& w) { return w.path() == file; });
        // A file that was watched before keeps its watch and its memory, so a change since the
        // last poll is still noticed. A fresh watch in its place would take the changed file as
        // the starting point.
        watches.push_back(kept != watches_.end() ? *kept : FileWatch(file));
        if (kept == watches_.end()) watches.back().Accept();
    }
    watches_ = std::move(watches);
}

void WorkbenchWindow::ForgetReport() {
    // What the last build did is no longer the frame on screen once another build runs.
    lists_->Clear();
    // Until another frame is listed, CopyReport does nothing, and the heading goes back to its
    // plain text.
    has_report_ = false;
    ShowReportHeading();
}

// Shared by the first load, a reload, a rebuild and a change of gauge. It also runs when a load
// failed, because the message, the status and the list of watched files may have changed even
// then.
void WorkbenchWindow::AfterLoad() {
    WatchFiles();
    FillGaugeChoice();
    RebuildRowsIfNeeded();
    ShowRegions();
    ShowMessage();
    RequestFrame();
    std::wstring title = L"gauge-workbench \u2014 " + Wide(FileName(path_));
    std::vector<std::string> names = session_.gauge_names();
    if (!names.empty()) title += L" (" + Wide(names[session_.gauge_index()]) + L")";
    SetWindowTextW(window_, title.c_str());
    ShowStatus();
}

// Selecting by CB_SETCURSEL sends no CBN_SELCHANGE, so refilling the box does not come back
// through OnCommand as a choice by the user. The entries count from 1 while gauge_index counts
// from 0: index 0 is shown as "1: ...".
void WorkbenchWindow::FillGaugeChoice() {
    HWND choice = controls_[kGaugeChoice];
    SendMessageW(choice, CB_RESETCONTENT, 0, 0);
    std::vector<std::string> names = session_.gauge_names();
    for (size_t i = 0; i < names.size(); ++i) {
        std::wstring text = std::to_wstring(i + 1) + L": " + Wide(names[i]);
        SendMessageW(choice, CB_ADDSTRING, 0, LPARAM(text.c_str()));
    }
    SendMessageW(choice, CB_SETCURSEL, names.empty() ? -1 : int(session_.gauge_index()), 0);
    EnableWindow(choice, names.size() > 1);
}

// The rows cover the tokens the gauge reads, those set on the command line and those of an open
// scenario. The set removes duplicates and sorts, so comparing with the rows' tokens finds a real
// difference and not another order. If nothing differs, the rows stay and only their values are
// shown again.
void WorkbenchWindow::RebuildRowsIfNeeded() {
    std::set<uint32_t> read = session_.tokens_read();
    std::set<uint32_t> tokens = read;
    for (const auto& [token, value] : options_.values) tokens.insert(token);
    if (player_.open())
        for (uint32_t token : player_.scenario().Tokens()) tokens.insert(token);
    std::vector<uint32_t> wanted(tokens.begin(), tokens.end());
    if (wanted != rows_->tokens()) {
        rows_->Rebuild(wanted, read);
        RequestLayout();
    }
    rows_->Show([this](uint32_t token) { return ValueOf(token); });
}

// Called after every frame attempt, so an unchanged message must cost nothing: without the
// comparison each frame would set the text and ask for a layout. The layout is needed for a new
// message because its height moves everything below it.
void WorkbenchWindow::ShowMessage() {
    std::string message = session_.message();
    if (message == shown_message_) return;
    shown_message_ = message;
    SetWindowTextW(controls_[kMessageText], Wide(message).c_str());
    if (session_.picture().pixels.empty())
        view_->SetPlaceholder(message.empty() ? L"" : L"Nothing to show yet.");
    RequestLayout();
}

// ---- frames -----------------------------------------------------------------------------------

void WorkbenchWindow::RequestFrame() {
    // Only the first request for a pending frame sets the times. If three changes come before the
    // paint, the frame is timed from the oldest, which is the longest anyone waited. change_time_
    // is set even for an untimed frame, as AfterPaint takes 0 to mean that no new frame was drawn.
    if (!pending_) {
        pending_ = true;
        // A frame is timed from the input that asked for it; one the window asked for itself (at
        // the start, after a reload) has no change to be timed from.
        timed_ = input_time_ != 0 || player_.playing();
        change_time_ = input_time_ ? input_time_ : WallSeconds();
    }
    InvalidateRect(view_->window(), nullptr, FALSE);
}

// Called by the view before it paints, and directly once in WM_CREATE. The flag is lowered before
// drawing, so a request made during the drawing asks for another frame instead of being lost.
void WorkbenchWindow::DrawPendingFrame() {
    if (!pending_) return;
    pending_ = false;
    latency_[kBeforeFrame] = WallSeconds() - change_time_;
    GaugeSession::FrameSeconds seconds;
    bool drawn = session_.DrawFrame(values_, word_, report_, &seconds);
    latency_[kGaugeFrame] = seconds.gauge;
    latency_[kReference] = seconds.reference;
    // When nothing was drawn, the picture, the lists and the frame count stay as they were;
    // ShowMessage below still runs, to show what the session has to say.
    if (drawn) {
        double start = WallSeconds();
        ShowPicture();
        double shown = WallSeconds();
        ++frames_;
        // pace_ decides whether this frame is listed, so that playing does not refill the lists
        // for every frame. The count goes up before this, as ListReport notes it as the number of
        // the listed frame.
        if (pace_.Take(shown, player_.playing())) ListReport();
        latency_[kBackdrop] = shown - start;
        latency_[kLists] = WallSeconds() - shown;
        // A callback may refresh a variable only now and then: its row comes when it does.
        if (session_.tokens_read() != std::set<uint32_t>(rows_->tokens().begin(), rows_->tokens().end()))
            RebuildRowsIfNeeded();
    }
    ShowMessage();
    latency_[kPaint] = WallSeconds();  // the paint's start; AfterPaint makes it a duration
}

// A zero change_time_ means a repaint without a new frame, for instance after another window
// uncovered this one; it is neither timed nor counted. For kPaint the stored value is a clock time
// until here: a start at 100.010 and an end at 100.014 leave 0.004 seconds.
void WorkbenchWindow::AfterPaint() {
    if (change_time_ == 0) return;
    double now = WallSeconds();
    latency_[kPaint] = now - latency_[kPaint];
    latency_[kWhole] = now - change_time_;
    timed_frames_ += timed_;
    change_time_ = 0;
    ++paints_;
    ShowStatus();
}

// The report is copied because report_ is handed to the session again at the next frame, while the
// lists may go on showing this one. The frame number, position and playing state are kept with it,
// so the heading describes the listed frame and not the latest.
void WorkbenchWindow::ListReport() {
    listed_ = report_;
    lists_->Show(listed_);
    has_report_ = true;
    listed_frame_ = frames_;
    listed_playing_ = player_.playing();
    listed_position_ = player_.position();
    ShowReportHeading();
    // The heading paints at once when its text is set; the lists, left to their next paint, could
    // be seen for a moment with the frame before under the new heading.
    if (listed_playing_) lists_->Paint();
}

void WorkbenchWindow::ShowReportHeading() {
    std::wstring heading = L"What the gauge did in the frame on screen";
    if (has_report_ && listed_playing_) {
        wchar_t text[160];
        swprintf(text, 160,
                 L"What the gauge did in frame %d, at %.2f s: while the scenario plays, one frame a "
                 L"second is listed; pause it for the frame on screen",
                 listed_frame_, listed_position_);
        heading = text;
    }
    HWND control = controls_[kReportHeading];
    // Setting a text repaints the control even if it is the same, so an unchanged heading is left
    // alone and does not flicker.
    if (WindowText(control) != heading) SetWindowTextW(control, heading.c_str());
}

// Puts the session's picture on the chosen backdrop and hands the result to the view. It can be
// called without a new frame, so a change of backdrop, colour or zoom does not run the gauge
// again.
void WorkbenchWindow::ShowPicture() {
    const Picture& picture = session_.picture();
    if (picture.pixels.empty()) return;
    // The checkerboard's squares about the same size on screen at any zoom.
    int cell = std::max(2, kCheckerCell / zoom_);
    // A picture of another size (another gauge, a rebuild) needs a view of another size.
    if (view_->SetPicture(checkerboard_ ? OnCheckerboard(picture, cell) : OnPanel(picture, panel_colour_)))
        RequestLayout();
}

void WorkbenchWindow::ShowRegions() {
    view_->SetRegions(session_.mouse_regions(), mouse_areas_, session_.mouse_place(), session_.mouse_gauge_size());
    // The region under the pointer is looked up again, as its index may now mean another region or
    // none at all. ShowHover checks the range before using it.
    ShowHover(view_->hovered());
}

void WorkbenchWindow::ShowHover(int region) {
    std::wstring text;
    if (mouse_areas_) {
        const std::vector<MouseRegion>& regions = session_.mouse_regions();
        if (!session_.mouse_problem().empty()) {
            text = Wide(session_.mouse_problem());
        } else if (region < 0 || region >= int(regions.size())) {
            text = std::to_wstring(regions.size()) +
                   (regions.size() == 1 ? L" mouse region" : L" mouse regions") +
                   L"; point at one to see its help and cursor codes";
        } else {
            const MouseRegion& r = regions[region];
            wchar_t line[256];
            // Regions and records are counted from 0 inside and from 1 in the text: index 2 is
            // shown as region 3.
            swprintf(line, 256, L"region %d (record %u, depth %d): ", region + 1,
                     unsigned(r.record + 1), r.depth);
            text = line;
            if (r.whole_gauge()) text += L"box 0, 0, 0, 0: the whole gauge";
            else {
                swprintf(line, 256, L"box x %d, y %d, %d \u00D7 %d", r.box.x, r.box.y, r.box.w, r.box.h);
                text += line;
            }
            // The codes on a line of their own: the picture's column may be too narrow for one line.
            swprintf(line, 256, L"\nhelp code 0x%04X   cursor code %d", r.help_code, r.cursor_code);
            text += line;
        }
    }
    SetWindowTextW(controls_[kHoverText], text.c_str());
}

void WorkbenchWindow::ShowStatus() {
    HWND status = controls_[kStatusBar];
    std::wstring file = Wide(options_.module);  // as the user named it; messages give the full path
    const wchar_t* state = L"waiting for a build that can be drawn";
    if (session_.state() == GaugeSession::State::kRunning) state = L"running";
    if (session_.state() == GaugeSession::State::kStopped) state = L"stopped after a fault";
    std::wstring loaded = session_.loaded_at().empty() ? L"" : L", loaded at " + Wide(session_.loaded_at());
    std::wstring first = feed_ ? Wide(feed_->StatusText()) : file + loaded + L"; watching for rebuilds";
    SendMessageW(status, SB_SETTEXTW, 0, LPARAM(first.c_str()));
    SendMessageW(status, SB_SETTEXTW, 1, LPARAM(state));
    wchar_t timing[96];
    // A frame the window asked for itself shows just its number. For a timed one the seconds
    // become milliseconds: 0.0123 is shown as 12.3 ms.
    if (timed_frames_ && timed_)
        swprintf(timing, 96, L"frame %d: %.1f ms from the change to the screen", frames_,
                 latency_[kWhole] * 1000);
    else
        swprintf(timing, 96, L"frame %d", frames_);
    SendMessageW(status, SB_SETTEXTW, 2, LPARAM(timing));
}

// ---- the live feed ----------------------------------------------------------------------------

void WorkbenchWindow::ApplyFeed() {
    // Runs both when a datagram arrives and on the feed timer, so feed_ must exist. The timer is
    // started after feed_ is made, and the message handler tests for it.
    double now = WallSeconds();
    // Passed on before each poll, since the set of variables the gauge reads can change with a
    // reload, another gauge or a later frame.
    feed_->SetTokensRead(session_.tokens_read());
    if (feed_->Poll(now, values_)) {
        input_time_ = now;  // the frame is timed from the poll that took the datagram
        rows_->Show([this](uint32_t token) { return ValueOf(token); });
        RequestFrame();
        // Back to 0, so that a later frame without input, such as one after a rebuild, is not
        // timed from this datagram.
        input_time_ = 0;
    }
    // Asked even when the poll brought nothing: this is how the status of a feed that has gone
    // silent gets onto the screen.
    if (feed_->StatusDue(now)) ShowStatus();
}

// ---- scenarios --------------------------------------------------------------------------------

void WorkbenchWindow::OpenScenario(const std::string& path) {
    std::string error;
    HWND name = controls_[kScenarioName];
    if (!player_.Open(path, error)) {
        // Nothing is played; the message names the line and what is wrong.
        SetWindowTextW(name, Wide(error).c_str());
        // The property marks the label for WM_CTLCOLORSTATIC, which paints a refusal in the
        // problem colour; its value merely has to be other than null. Setting a property repaints
        // nothing, hence the invalidation after it.
        SetPropW(name, L"refused", HANDLE(1));
        InvalidateRect(name, nullptr, TRUE);
        return;
    }
    // Removed before the new text is set, so that the name is painted in the normal colour.
    RemovePropW(name, L"refused");
    SetWindowTextW(name, Wide(FileName(path)).c_str());
    HWND scrub = controls_[kScenarioScrub];
    // The trackbar works in whole milliseconds from the scenario's start, not in scenario time. A
    // scenario from 2.5 to 14.25 s gets the range 0 to 11750 and a page of 587. The page is kept
    // at 1 or more for a very short scenario.
    int milliseconds = int(std::lround((player_.scenario().end() - player_.scenario().start()) * 1000));
    SendMessageW(scrub, TBM_SETRANGEMIN, FALSE, 0);
    SendMessageW(scrub, TBM_SETRANGEMAX, TRUE, milliseconds);
    SendMessageW(scrub, TBM_SETPAGESIZE, 0, std::max(1, milliseconds / 20));
    EnableScenarioControls();
    // The rows come after the scenario is open, as its tokens are among them, and before
    // ApplyScenario, which fills in their values.
    RebuildRowsIfNeeded();
    ApplyScenario();
}

void WorkbenchWindow::EnableScenarioControls() {
    for (int id : {kScenarioPlayButton, kScenarioScrub, kScenarioExportButton, kScenarioFpsBox})
        EnableWindow(controls_[id], player_.open());
}

void WorkbenchWindow::ApplyScenario() {
    if (!player_.open()) return;
    // The scenario overwrites the variables it has values for; the others keep what was set by
    // hand or by the feed. The values stay in values_ when playing stops.
    for (const auto& [token, value] : player_.scenario().ValuesAt(player_.position()))
        values_[token] = value;
    rows_->Show([this](uint32_t token) { return ValueOf(token); });
    ShowScenario();
    RequestFrame();
}

void WorkbenchWindow::ShowScenario() {
    if (!player_.open()) return;
    const Scenario& scenario = player_.scenario();
    double from_start = player_.position() - scenario.start();
    // TBM_SETPOS sends no WM_HSCROLL, so moving the slider from here does not come back through
    // OnScroll as a seek.
    SendMessageW(controls_[kScenarioScrub], TBM_SETPOS, TRUE, LPARAM(std::lround(from_start * 1000)));
    wchar_t position[32];
    swprintf(position, 32, L"%.2f", player_.position());
    std::wstring time = std::wstring(position) + L" s of " + Seconds(scenario.start(), 3) + L"\u2013" +
                        Seconds(scenario.end(), 3) + L" s";
    SetWindowTextW(controls_[kScenarioTime], time.c_str());
    SetWindowTextW(controls_[kScenarioPlayButton], player_.playing() ? L"Pause" : L"Play");
}

void WorkbenchWindow::ExportScenario() {
    HWND name = controls_[kScenarioName];
    if (!player_.open()) {
        SetWindowTextW(name, L"open a scenario first: the animation plays it");
        return;
    }
    // GetDlgItemInt gives 0 for an empty box or one it cannot read, which the range check below
    // turns away together with a typed 0.
    int fps = int(GetDlgItemInt(window_, kScenarioFpsBox, nullptr, FALSE));
    if (fps < 1 || fps > 100) {
        SetWindowTextW(name, L"frames per second: 1 to 100");
        return;
    }
    wchar_t file[MAX_PATH] = L"";
    std::wstring suggested = Wide(FileName(player_.path()));
    // "climb.txt" suggests "climb.png". For a name without a dot the search gives npos, and substr
    // then keeps the whole name.
    suggested = suggested.substr(0, suggested.find_last_of(L'.')) + L".png";
    // Copies at most MAX_PATH - 1 characters. The array began as zeros, so its last place still
    // ends the text when the name is too long.
    wcsncpy(file, suggested.c_str(), MAX_PATH - 1);
    OPENFILENAMEW save{};
    save.lStructSize = sizeof save;
    save.hwndOwner = window_;
    // The filter is a list of texts with an empty one at its end. The second zero that needs is
    // the literal's own terminator.
    save.lpstrFilter = L"Animated PNG (*.png)\0*.png\0";
    save.lpstrFile = file;
    save.nMaxFile = MAX_PATH;
    save.lpstrDefExt = L"png";
    save.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
    if (!GetSaveFileNameW(&save)) return;

    std::string output = Narrow(file), error;
    std::optional<uint32_t> panel;
    if (!checkerboard_) panel = panel_colour_;  // a checkerboard is the window's: the file keeps alpha
    HWND status = controls_[kStatusBar];
    bool written = false;
    // The scenario is drawn over a copy of the window's values, so the export leaves values_ as it
    // was.
    std::map<uint32_t, double> base = values_;
    // Counted ahead because an animated PNG states its number of frames near the start of the
    // file, before the first picture.
    size_t total = FrameTimes(player_.scenario(), fps).size();
    AnimatedPngFile animation;
    bool begun = false;
    // The file is begun at the first frame, since the size of the picture is not known before.
    // Returning false hands the reason in why back to the session.
    auto sink = [&](const AnimationFrame& frame, std::string& why) {
        if (!begun && !animation.Begin(output, frame.picture.width, frame.picture.height, uint32_t(total), why))
            return false;
        begun = true;
        return animation.Add(frame, why);
    };
    auto progress = [&](size_t done, size_t all) {
        std::wstring text = L"exporting: frame " + std::to_wstring(done) + L" of " + std::to_wstring(all);
        SendMessageW(status, SB_SETTEXTW, 0, LPARAM(text.c_str()));
        // The export runs inside the button's command and no messages are handled meanwhile, so
        // the bar must be painted at once for the count to be seen.
        UpdateWindow(status);
    };
    // The && keeps Commit from running unless the drawing succeeded, so an export that failed part
    // of the way is not committed.
    written = session_.DrawScenario(player_.scenario(), fps, base, panel, sink, error, progress) &&
              animation.Commit(error);
    SetWindowTextW(name, written ? (L"wrote " + Wide(FileName(output))).c_str()
                                 : Wide("not written: " + error).c_str());
    // The export ran the gauge, so the session may have a new message. The frame requested next
    // also clears the progress text, because AfterPaint calls ShowStatus.
    ShowMessage();
    RequestFrame();  // the frame on screen is the window's values again
}

// ---- the rest ---------------------------------------------------------------------------------

void WorkbenchWindow::CopyReport() {
    if (!has_report_) return;
    std::wstring text = Wide(ReportText(listed_));  // what the lists show
    // The clipboard's text format ends lines with a carriage return and a line feed. After the
    // replacement the line feed sits at at + 1, so the search goes on from at + 2; starting
    // earlier would find the same one for ever.
    for (size_t at = text.find(L'\n'); at != std::wstring::npos; at = text.find(L'\n', at + 2))
        text.replace(at, 1, L"\r\n");
    if (!OpenClipboard(window_)) return;
    EmptyClipboard();
    // The clipboard wants movable memory, and the text needs one place more for its terminating
    // zero.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    if (memory) {
        std::copy(text.c_str(), text.c_str() + text.size() + 1, static_cast<wchar_t*>(GlobalLock(memory)));
        GlobalUnlock(memory);
        // Once the clipboard has taken the memory it belongs to the system, so it is not freed
        // here.
        SetClipboardData(CF_UNICODETEXT, memory);
    }
    CloseClipboard();
}

void WorkbenchWindow::ChoosePanelColour() {
    // Static, so the custom colours mixed in the dialog are still there when it is opened again in
    // the same run.
    static COLORREF custom[16] = {};
    CHOOSECOLORW choose{};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = window_;
    // A COLORREF has red in its lowest byte, while panel_colour_ has it in the highest of three,
    // so the channels are moved one by one. 0x336699 gives red 0x33, green 0x66 and blue 0x99; the
    // way back is below.
    choose.rgbResult = RGB(panel_colour_ >> 16 & 0xFF, panel_colour_ >> 8 & 0xFF, panel_colour_ & 0xFF);
    choose.lpCustColors = custom;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&choose)) return;
    uint32_t colour = GetRValue(choose.rgbResult) << 16 | GetGValue(choose.rgbResult) << 8 |
                      GetBValue(choose.rgbResult);
    // Only the box's text is set. That raises EN_CHANGE, and OnCommand then reads the colour and
    // shows the picture just as if it had been typed.
    SetWindowTextW(controls_[kPanelColourBox], ColourText(colour).c_str());
}

void WorkbenchWindow::OnCommand(WPARAM wparam, LPARAM lparam) {
    int id = LOWORD(wparam), code = HIWORD(wparam);
    // The rows get the message first and may claim it. What follows is for the window's own
    // controls.
    if (rows_->OnCommand(wparam, lparam)) return;
    // Gives -1 when nothing is selected, so each use checks or clamps it before taking it as an
    // index.
    auto selected = [&](int control) { return int(SendMessageW(controls_[control], CB_GETCURSEL, 0, 0)); };
    switch (id) {
        case kGaugeChoice:
            if (code == CBN_SELCHANGE && selected(kGaugeChoice) >= 0) {
                session_.ChooseGauge(size_t(selected(kGaugeChoice)));
                ForgetReport();
                AfterLoad();
            }
            break;
        case kZoomChoice:
            if (code == CBN_SELCHANGE) {
                zoom_ = kZooms[std::clamp(selected(kZoomChoice), 0, 3)];
                view_->SetZoom(zoom_);
                // The size of the checkerboard's squares depends on the zoom, so that backdrop is
                // made again. A plain colour looks the same at any zoom.
                if (checkerboard_) ShowPicture();
                FitToPicture(false);  // laid out anew, the window grown if the picture needs it
            }
            break;
        case kBackdropChoice:
            if (code == CBN_SELCHANGE) {
                checkerboard_ = selected(kBackdropChoice) == 1;
                ShowPicture();
            }
            break;
        case kPanelColourBox:
            // The colour is read before the checkerboard is asked about, so one typed while the
            // checkerboard shows is kept for when the panel colour is chosen again. A text that
            // cannot be read, such as one half typed, does not redraw the picture.
            if (code == EN_CHANGE &&
                ParsePanelColour(Narrow(WindowText(controls_[kPanelColourBox])), panel_colour_) && !checkerboard_)
                ShowPicture();
            break;
        case kPanelColourButton:
            if (code == BN_CLICKED) ChoosePanelColour();
            break;
        case kMouseAreasCheck:
            if (code == BN_CLICKED) {
                mouse_areas_ = SendMessageW(controls_[kMouseAreasCheck], BM_GETCHECK, 0, 0) == BST_CHECKED;
                ShowRegions();
            }
            break;
        case kControlWordChoice:
            if (code == CBN_SELCHANGE) {
                int choice = std::clamp(selected(kControlWordChoice), 0, int(ControlWordChoices().size()) - 1);
                word_ = ControlWordChoices()[size_t(choice)].word;
                RequestFrame();
            }
            break;
        case kReloadButton:
            if (code == BN_CLICKED) Reload();
            break;
        case kScenarioOpenButton:
            if (code == BN_CLICKED) {
                wchar_t file[MAX_PATH] = L"";
                OPENFILENAMEW open{};
                open.lStructSize = sizeof open;
                open.hwndOwner = window_;
                open.lpstrFilter = L"Scenarios (*.txt)\0*.txt\0All files\0*.*\0";
                open.lpstrFile = file;
                open.nMaxFile = MAX_PATH;
                open.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
                if (GetOpenFileNameW(&open)) OpenScenario(Narrow(file));
            }
            break;
        case kScenarioPlayButton:
            if (code == BN_CLICKED && player_.open()) {
                if (player_.playing()) {
                    player_.Pause();
                    KillTimer(window_, kPlayTimer);
                } else {
                    player_.Play(WallSeconds());
                    SetTimer(window_, kPlayTimer, kPlayMilliseconds, nullptr);
                }
                // Runs for both directions: it changes the button's text and asks for a frame.
                // After a pause that frame is drawn with playing off, which is what lets the
                // heading of the lists return to its plain form.
                ApplyScenario();
            }
            break;
        case kScenarioExportButton:
            if (code == BN_CLICKED) ExportScenario();
            break;
        case kCopyReportButton:
            if (code == BN_CLICKED) CopyReport();
            break;
        default:
            break;
    }
}

void WorkbenchWindow::OnScroll(HWND control) {
    if (rows_->OnScroll(control)) return;
    if (control == controls_[kScenarioScrub] && player_.open()) {
        int milliseconds = int(SendMessageW(control, TBM_GETPOS, 0, 0));
        // The slider counts from the scenario's start, so that is added back: position 2500 in a
        // scenario starting at 2.5 s seeks to 5.0 s.
        player_.Seek(player_.scenario().start() + milliseconds / 1000.0);
        if (player_.playing()) player_.Play(WallSeconds());  // plays on from where it was put
        ApplyScenario();
    }
}

void WorkbenchWindow::OnTimer(UINT_PTR timer) {
    if (timer == kWatchTimer) {
        // Every watch is polled, so that each sees the files as they were at this poll.
        bool changed = false;
        // Changed() stands on the left of the || on purpose. The other way round, the first change
        // found would keep the later watches from being asked, and their changes would cause
        // another load at the next poll. AfterLoad may replace watches_, which is why it waits
        // until the loop is over.
        for (FileWatch& watch : watches_) changed = watch.Changed() || changed;
        if (changed) {
            if (session_.Load()) ForgetReport();
            AfterLoad();
        }
    } else if (timer == kFeedTimer) {
        ApplyFeed();
    } else if (timer == kPlayTimer) {
        if (player_.Tick(WallSeconds())) ApplyScenario();
        // At the scenario's end the player stops by itself. The timer is ended to match, and
        // ShowScenario puts "Play" back on the button.
        if (!player_.playing()) {
            KillTimer(window_, kPlayTimer);
            ShowScenario();
        }
    }
}

LRESULT WorkbenchWindow::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CREATE:
            MakeControls();
            // The result is not needed here, as there is no earlier report to forget. Loading
            // comes before AfterLoad, which fills the gauge list and the rows from what the
            // session found.
            session_.Load();
            Layout();
            AfterLoad();
            if (!options_.scenario.empty()) OpenScenario(options_.scenario);
            if (options_.feed) {
                feed_ = std::make_unique<FeedLink>(*options_.feed);
                feed_->NotifyOnArrival(window_, kFeedMessage);
                SetTimer(window_, kFeedTimer, kFeedMilliseconds, nullptr);
                // Laid out again because the parts of the status bar are divided differently once
                // there is a feed.
                Layout();
            }
            DrawPendingFrame();  // the first frame now, so that the window can be sized to it
            FitToPicture(true);
            RequestFrame();
            SetTimer(window_, kWatchTimer, kWatchMilliseconds, nullptr);
            return 0;
        case WM_SIZE:
            // The view does not exist until MakeControls has made it, and Layout cannot work
            // without it.
            if (view_) Layout();
            return 0;
        case WM_GETMINMAXINFO: {
            auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
            limits->ptMinTrackSize = {1000, 640};
            return 0;
        }
        case WM_COMMAND:
            // Holds for the length of this message only: a frame requested while the command is
            // handled is timed from the input, and one requested later by the window itself is
            // not.
            input_time_ = WallSeconds();
            OnCommand(wparam, lparam);
            input_time_ = 0;
            return 0;
        case WM_HSCROLL:
            input_time_ = WallSeconds();
            // Scroll messages from a control carry its handle; those from a window's own scroll
            // bar carry null.
            if (lparam) OnScroll(HWND(lparam));
            input_time_ = 0;
            return 0;
        case WM_TIMER:
            OnTimer(wparam);
            return 0;
        case WM_CTLCOLORSTATIC: {
            HDC dc = HDC(wparam);
            HWND control = HWND(lparam);
            bool problem = control == controls_[kMessageText];
            bool refusal = rows_ && rows_->IsRefusal(control);
            if (control == controls_[kScenarioName] && GetPropW(control, L"refused")) refusal = true;
            // Tested before the problem colours, so a row's text that is both quiet and refused is
            // shown grey.
            if (rows_ && rows_->IsQuiet(control)) {
                SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
                SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
                return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
            }
            if (!problem && !refusal) break;
            SetTextColor(dc, kProblemText);
            if (problem) {
                // Windows does not delete the brush returned from this message. Making it once and
                // keeping it avoids a new brush at each paint.
                static HBRUSH back = CreateSolidBrush(kProblemBack);
                SetBkColor(dc, kProblemBack);
                return LRESULT(back);
            }
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return LRESULT(GetSysColorBrush(COLOR_BTNFACE));
        }
        case kLayoutMessage:
            if (layout_pending_) Layout();
            return 0;
        case kFeedMessage:
            if (feed_) ApplyFeed();
            return 0;
        case kQueryFrames:
            // The first update draws a pending frame, which may ask for a layout. The layout can
            // resize the view and so make it need painting again, hence the second update. The
            // number returned is then that of a settled window.
            UpdateWindow(view_->window());
            if (layout_pending_) Layout();
            UpdateWindow(view_->window());
            return frames_;
        case kQueryPictureOrigin: {
            // The origin depends on the layout, so a pending one is done first. The answer has x
            // in the low word and y in the high word.
            if (layout_pending_) Layout();
            POINT origin = view_->PictureOrigin();
            return MAKELONG(origin.x, origin.y);
        }
        case kQueryRowToken:
            return wparam < rows_->tokens().size() ? LRESULT(rows_->tokens()[wparam]) : -1;
        case kQueryLoads:
            return session_.loads();
        case kQueryLatency:
            // Given in whole microseconds, because a message can return just an integer: 0.0123 s
            // comes back as 12300. A number outside latency_ gives -1.
            return wparam < latency_.size() ? LRESULT(std::lround(latency_[wparam] * 1e6)) : -1;
        case kQueryState:
            return LRESULT(session_.state());
        case kQueryPaints:
            return paints_;
        case WM_DESTROY:
            // The play and feed timers may not be running. KillTimer on such a timer merely fails,
            // so no test is needed.
            KillTimer(window_, kWatchTimer);
            KillTimer(window_, kPlayTimer);
            KillTimer(window_, kFeedTimer);
            PostQuitMessage(0);
            return 0;
        default:
            break;
    }
    return DefWindowProcW(window_, message, wparam, lparam);
}
