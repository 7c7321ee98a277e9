/*
 * Turns a picture and a list of regions into a child window's contents. SetPicture and SetZoom
 * rebuild an enlarged bitmap and then only invalidate the window, so drawing happens later, in
 * WM_PAINT, as a plain copy from that bitmap. Painting and hit testing both start from Origin,
 * RegionPlace and RegionGauge, so a box on the screen and the region found under the pointer rest
 * on the same mapping. The scroll position is held in zoomed pixels, and UpdateScrollBars must
 * follow a change of picture size, zoom or window size to bring it back into range.
 */
#include "gauge_view.h"

#include <algorithm>

#include "window_text.h"

namespace {

constexpr wchar_t kViewClass[] = L"GaugeWorkbenchView";

// One colour per depth of nesting, so that a region and the ones inside it stand apart.
constexpr COLORREF kRegionColours[] = {RGB(255, 64, 64), RGB(255, 200, 0), RGB(64, 220, 255),
                                       RGB(120, 255, 120), RGB(255, 120, 255)};

// The class belongs to the whole process, so the flag lets the first view register it and later
// views reuse it.
void RegisterViewClass() {
    static bool registered = false;
    if (registered) return;
    WNDCLASSW view{};
    view.lpfnWndProc = DefWindowProcW;  // replaced per window in the constructor
    view.hInstance = GetModuleHandleW(nullptr);
    view.hCursor = LoadCursor(nullptr, IDC_ARROW);
    view.lpszClassName = kViewClass;
    RegisterClassW(&view);
    registered = true;
}

}  // namespace

GaugeView::GaugeView(HWND parent, int id) {
    RegisterViewClass();
    window_ = CreateWindowExW(WS_EX_CLIENTEDGE, kViewClass, L"",
                              WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | WS_CLIPSIBLINGS,
                              0, 0, 10, 10, parent, HMENU(INT_PTR(id)), GetModuleHandleW(nullptr),
                              nullptr);
    // Messages sent during creation have gone to DefWindowProcW, because Handle needs window_,
    // which is set only when CreateWindowExW returns. The pointer is stored before the procedure
    // is replaced, so that Procedure finds the view from its first message on.
    SetWindowLongPtrW(window_, GWLP_USERDATA, LONG_PTR(this));
    SetWindowLongPtrW(window_, GWLP_WNDPROC, LONG_PTR(&GaugeView::Procedure));
}

GaugeView::~GaugeView() {
    // A bitmap cannot be deleted while it is selected into a device context. The context's first
    // bitmap therefore goes back in before the context and then the enlarged bitmap are deleted.
    if (enlarged_dc_) {
        SelectObject(enlarged_dc_, enlarged_old_);
        DeleteDC(enlarged_dc_);
    }
    if (enlarged_) DeleteObject(enlarged_);
}

// Expects pixels_ to hold width_ * height_ values. Must run after each change of the pixels or of
// the zoom, since Paint reads only the enlarged copy.
void GaugeView::Enlarge() {
    SIZE size = {width_ * zoom_, height_ * zoom_};
    // The bitmap is made anew only when the zoomed size changes; frames of one size are written
    // into the same bits.
    if (size.cx != enlarged_size_.cx || size.cy != enlarged_size_.cy) {
        if (enlarged_dc_) {
            SelectObject(enlarged_dc_, enlarged_old_);
            DeleteObject(enlarged_);
        } else {
            enlarged_dc_ = CreateCompatibleDC(nullptr);
        }
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = -size.cy;  // top row first
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        enlarged_ = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        enlarged_bits_ = static_cast<uint32_t*>(bits);
        enlarged_old_ = SelectObject(enlarged_dc_, enlarged_);
        enlarged_size_ = size;
    }
    // There is nothing to write into when the bitmap could not be created.
    if (!enlarged_bits_) return;
    GdiFlush();  // GDI is done with the bitmap before its bits are written
    for (int y = 0; y < height_; ++y) {
        const uint32_t* source = pixels_.data() + size_t(y) * width_;
        // Rows of 32-bit pixels need no padding, so a row is exactly size.cx values long. With a
        // picture 3 wide at zoom 2, size.cx is 6 and picture row 1 starts at value 1 * 2 * 6 = 12.
        uint32_t* row = enlarged_bits_ + size_t(y) * zoom_ * size.cx;
        for (int x = 0; x < width_; ++x)
            for (int k = 0; k < zoom_; ++k) *row++ = source[x];
        // The loop above has moved row to the end of the line, so its start is worked out again.
        // That finished line is then copied to the zoom - 1 lines below it; at zoom 1 there are
        // none.
        const uint32_t* first = enlarged_bits_ + size_t(y) * zoom_ * size.cx;
        for (int k = 1; k < zoom_; ++k)
            std::copy(first, first + size.cx, enlarged_bits_ + (size_t(y) * zoom_ + k) * size.cx);
    }
}

LRESULT CALLBACK GaugeView::Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    auto* view = reinterpret_cast<GaugeView*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return view ? view->Handle(message, wparam, lparam)
                : DefWindowProcW(window, message, wparam, lparam);
}

bool GaugeView::SetPicture(const Picture& picture) {
    // Compared before the members are overwritten. A frame of the same size leaves the scroll bars
    // as they are, and the caller learns from the result whether to lay out again.
    bool resized = picture.width != width_ || picture.height != height_;
    width_ = picture.width;
    height_ = picture.height;
    pixels_ = picture.pixels;
    placeholder_.clear();
    Enlarge();
    if (resized) UpdateScrollBars();
    InvalidateRect(window_, nullptr, FALSE);
    return resized;
}

void GaugeView::SetZoom(int zoom) {
    // A zoom outside 1 to 4 is brought to the nearest end. Hover divides by zoom_, so it must not
    // become zero.
    zoom_ = std::clamp(zoom, 1, 4);
    if (!pixels_.empty()) Enlarge();
    UpdateScrollBars();
    InvalidateRect(window_, nullptr, FALSE);
}

void GaugeView::SetRegions(const std::vector<MouseRegion>& regions, bool shown, RECT place, SIZE gauge_size) {
    regions_ = regions;
    regions_shown_ = shown;
    region_place_ = place;
    region_gauge_ = gauge_size;
    // The hovered index is kept while it still exists in the new list. The cast matters: compared
    // as unsigned, the -1 for no region would count as beyond the end. With the regions hidden,
    // on_hover is told -1 on each call, even if nothing was hovered.
    if (hovered_ >= int(regions_.size()) || !shown) {
        hovered_ = -1;
        if (on_hover) on_hover(-1);
    }
    InvalidateRect(window_, nullptr, FALSE);
}

void GaugeView::SetPlaceholder(const std::wstring& text) {
    placeholder_ = text;
    InvalidateRect(window_, nullptr, FALSE);
}

SIZE GaugeView::SizeIn(SIZE room) const {
    if (pixels_.empty()) return room;
    // The picture and its margins as the client area, with the view's edge around it.
    RECT whole = {0, 0, width_ * zoom_ + 2 * kMargin, height_ * zoom_ + 2 * kMargin};
    // Adds the view's edge to the client size. The scroll bars are left out here because the loop
    // below decides on them.
    AdjustWindowRectEx(&whole, DWORD(GetWindowLongW(window_, GWL_STYLE)) & ~(WS_HSCROLL | WS_VSCROLL),
                       FALSE, DWORD(GetWindowLongW(window_, GWL_EXSTYLE)));
    LONG width = whole.right - whole.left, height = whole.bottom - whole.top;
    // A scroll bar one way takes room the other way, which may need a scroll bar of its own.
    LONG across = 0, down = 0;  // the room the horizontal and the vertical scroll bar take
    // The second pass lets the vertical bar found in the first one count against the width. Take a
    // room of 300 x 200, a whole of 290 x 250 and bars of 17: the first pass finds only the
    // vertical bar, the second finds 290 + 17 > 300 and adds the horizontal one. The result is
    // then the full 300 x 200.
    for (int pass = 0; pass < 2; ++pass) {
        across = width + down > room.cx ? GetSystemMetrics(SM_CYHSCROLL) : 0;
        down = height + across > room.cy ? GetSystemMetrics(SM_CXVSCROLL) : 0;
    }
    return {std::min(room.cx, width + down), std::min(room.cy, height + across)};
}

POINT GaugeView::Origin() const {
    RECT client;
    GetClientRect(window_, &client);
    // Used for each direction by itself, so a picture can be centred one way and scrolled the
    // other. A picture 100 wide in a room of 200 starts at 50. One 200 wide in a room of 100
    // starts at 8 unscrolled and at 8 - 116 = -108 at the far end, where its right edge lies at 92
    // and leaves the same margin.
    auto place = [](LONG room, int shown, LONG scrolled) {
        return shown + 2 * kMargin <= room ? LONG((room - shown) / 2) : LONG(kMargin) - scrolled;
    };
    return {place(client.right, width_ * zoom_, scroll_.x), place(client.bottom, height_ * zoom_, scroll_.y)};
}

POINT GaugeView::PictureOrigin() const {
    POINT origin = Origin();
    ClientToScreen(window_, &origin);
    return origin;
}

void GaugeView::UpdateScrollBars() {
    // Decided from the whole client area, as it is without scroll bars: one shown while the view
    // was smaller would otherwise keep itself, by the room it takes, once the view has grown.
    RECT client;
    GetClientRect(window_, &client);
    LONG style = GetWindowLongW(window_, GWL_STYLE);
    int bar_width = GetSystemMetrics(SM_CXVSCROLL), bar_height = GetSystemMetrics(SM_CYHSCROLL);
    int room_x = client.right + (style & WS_VSCROLL ? bar_width : 0);
    int room_y = client.bottom + (style & WS_HSCROLL ? bar_height : 0);
    int content_x = width_ * zoom_ + 2 * kMargin, content_y = height_ * zoom_ + 2 * kMargin;
    bool across = false, down = false;  // the horizontal and the vertical scroll bar are needed
    // As in SizeIn, a bar in one direction can make the other necessary, which the second pass
    // finds.
    for (int pass = 0; pass < 2; ++pass) {
        across = content_x > room_x - (down ? bar_width : 0);
        down = content_y > room_y - (across ? bar_height : 0);
    }
    // Writes one bar's range and clamps the stored scroll position through the reference, so that
    // a view that grew or a picture that shrank does not stay scrolled past its end. Showing or
    // hiding a bar can send WM_SIZE and so enter UpdateScrollBars again; that settles because the
    // room is measured as if there were no bars.
    auto set = [&](int bar, int content, int page, LONG& position) {
        SCROLLINFO info{};
        info.cbSize = sizeof info;
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        info.nMin = 0;
        // The range includes both ends, so content of 500 pixels runs from 0 to 499. Windows hides
        // the bar when the page covers the whole range.
        info.nMax = content - 1;
        info.nPage = UINT(std::max(page, 0));
        position = std::clamp<LONG>(position, 0, std::max(0, content - page));
        info.nPos = position;
        SetScrollInfo(window_, bar, &info, TRUE);
    };
    set(SB_HORZ, content_x, room_x - (down ? bar_width : 0), scroll_.x);
    set(SB_VERT, content_y, room_y - (across ? bar_height : 0), scroll_.y);
}

// The position starts from the one the bar holds, and the result goes both to the bar and to
// scroll_, which Origin reads. The two must stay equal.
void GaugeView::Scroll(int bar, int request) {
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    GetScrollInfo(window_, bar, &info);
    int position = info.nPos;
    switch (request) {
        case SB_LINEUP: position -= 16; break;
        case SB_LINEDOWN: position += 16; break;
        case SB_PAGEUP: position -= int(info.nPage); break;
        case SB_PAGEDOWN: position += int(info.nPage); break;
        // Taken from the scroll info because the message itself carries only 16 bits of the
        // position.
        case SB_THUMBTRACK: position = info.nTrackPos; break;
        // Other requests, SB_ENDSCROLL among them, leave the position where it is.
        default: break;
    }
    // The last position is the one that shows the final page: with nMax 499 and a page of 200 it
    // is 300. Content smaller than the page gives 0.
    position = std::clamp(position, 0, std::max(0, info.nMax + 1 - int(info.nPage)));
    (bar == SB_HORZ ? scroll_.x : scroll_.y) = position;
    info.fMask = SIF_POS;
    info.nPos = position;
    SetScrollInfo(window_, bar, &info, TRUE);
    InvalidateRect(window_, nullptr, FALSE);
}

RECT GaugeView::RegionPlace() const {
    if (region_place_.right > region_place_.left && region_place_.bottom > region_place_.top) return region_place_;
    return {0, 0, width_, height_};
}

SIZE GaugeView::RegionGauge() const {
    // Without a size of its own the gauge takes that of its place, so gauge pixels and picture
    // pixels are then the same.
    if (region_gauge_.cx > 0 && region_gauge_.cy > 0) return region_gauge_;
    RECT place = RegionPlace();
    return {place.right - place.left, place.bottom - place.top};
}

// Takes a point in client coordinates, takes it back to a picture pixel and then to a gauge pixel,
// and looks up the region there. Hidden regions give -1.
void GaugeView::Hover(int x, int y) {
    int region = -1;
    if (regions_shown_) {
        POINT origin = Origin();
        RECT place = RegionPlace();
        SIZE gauge = RegionGauge();
        int px = (x - origin.x) / zoom_, py = (y - origin.y) / zoom_;
        // The point is compared with the origin before zooming as well, because integer division
        // rounds towards zero: at zoom 4, a point 3 pixels left of the picture would otherwise
        // count as pixel 0.
        if (x >= origin.x && y >= origin.y && px >= place.left && py >= place.top && px < place.right &&
            py < place.bottom) {
            // The picture's pixel as a pixel of the gauge, which may be drawn scaled.
            int gx = int(int64_t(px - place.left) * gauge.cx / (place.right - place.left));
            // Multiplied in 64 bits so that large sizes cannot overflow. With a place from 20 to
            // 70 and a gauge 100 high, picture row 45 becomes 25 * 100 / 50 = 50. The checks above
            // make the place non-empty here and keep the result below the gauge's height.
            int gy = int(int64_t(py - place.top) * gauge.cy / (place.bottom - place.top));
            region = RegionAt(regions_, gx, gy, gauge.cx, gauge.cy);
        }
    }
    if (region == hovered_) return;
    // Stored before the owner is called, so that hovered() already gives the new region inside
    // on_hover.
    hovered_ = region;
    InvalidateRect(window_, nullptr, FALSE);
    if (on_hover) on_hover(region);
}

void GaugeView::Paint(HDC dc, const RECT& client) {
    POINT origin = Origin();
    int shown_width = width_ * zoom_, shown_height = height_ * zoom_;
    // The margins around the picture, painted apart from it so that nothing flickers.
    HBRUSH surround = GetSysColorBrush(COLOR_APPWORKSPACE);
    RECT picture = {origin.x, origin.y, origin.x + shown_width, origin.y + shown_height};
    if (pixels_.empty()) picture = {0, 0, 0, 0};
    // The bands above and below span the full width, those at the sides only the picture's height.
    // With no picture the second band is the whole client area. Where the picture is scrolled past
    // an edge, that band comes out empty or reversed and is skipped.
    RECT bands[] = {{0, 0, client.right, picture.top},
                    {0, picture.bottom, client.right, client.bottom},
                    {0, picture.top, picture.left, picture.bottom},
                    {picture.right, picture.top, client.right, picture.bottom}};
    for (const RECT& band : bands)
        if (band.right > band.left && band.bottom > band.top) FillRect(dc, &band, surround);

    if (!pixels_.empty() && enlarged_dc_) {
        // Whole pixels, enlarged once per frame (Enlarge); the paint only copies what shows.
        BitBlt(dc, origin.x, origin.y, shown_width, shown_height, enlarged_dc_, 0, 0, SRCCOPY);
        if (regions_shown_) PaintRegions(dc, origin);
    }
    if (!placeholder_.empty()) {
        RECT text = client;
        InflateRect(&text, -2 * kMargin, -2 * kMargin);
        // A text set while a picture is still there goes below the picture, not over it.
        if (!pixels_.empty()) text.top = picture.bottom + kMargin;
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        DrawTextW(dc, placeholder_.c_str(), -1, &text, DT_WORDBREAK);
        SelectObject(dc, old);
    }
}

void GaugeView::PaintRegions(HDC dc, POINT origin) {
    // With no brush, Rectangle draws only its outline and the picture stays visible inside.
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    RECT place = RegionPlace();
    SIZE gauge = RegionGauge();
    // A gauge pixel's edge on the screen: scaled to its place in the picture, then zoomed.
    auto screen_x = [&](int gx) {
        // With a place from 10 to 60 and a gauge 100 wide, gauge pixel 30 lies at 10 + 15 = 25 in
        // the picture, and at zoom 2 it is 50 pixels from the origin. The added 0.5 rounds to the
        // nearest pixel.
        return origin.x + int((place.left + double(gx) * (place.right - place.left) / gauge.cx) * zoom_ + 0.5);
    };
    auto screen_y = [&](int gy) {
        return origin.y + int((place.top + double(gy) * (place.bottom - place.top) / gauge.cy) * zoom_ + 0.5);
    };
    for (size_t i = 0; i < regions_.size(); ++i) {
        const MouseRegion& region = regions_[i];
        MouseBox area = region.AreaOn(gauge.cx, gauge.cy);
        // Each level of nesting drawn two pixels further in, so that a region that shares its
        // edges with the one it lies in still shows as a box of its own.
        int inset = 2 * region.depth;
        RECT box = {screen_x(area.x) + inset, screen_y(area.y) + inset, screen_x(area.x + area.w) - inset,
                    screen_y(area.y + area.h) - inset};
        // The colours start over when nesting goes deeper than the table: depth 5 has the colour
        // of depth 0.
        COLORREF colour = kRegionColours[region.depth % std::size(kRegionColours)];
        bool hovered = int(i) == hovered_;
        HPEN pen = CreatePen(PS_SOLID, hovered ? 3 : 1, colour);
        HGDIOBJ old_pen = SelectObject(dc, pen);
        SetBkMode(dc, TRANSPARENT);
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        // The pen must be out of the device context before it can be deleted.
        SelectObject(dc, old_pen);
        DeleteObject(pen);
    }
    SelectObject(dc, old_brush);
}

LRESULT GaugeView::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT: {
            // Runs before BeginPaint because a picture set here invalidates the window. BeginPaint
            // takes that area into this paint; invalidated after it, the window would need a
            // second one.
            if (before_paint) before_paint();
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window_, &paint);
            RECT client;
            GetClientRect(window_, &client);
            Paint(dc, client);
            EndPaint(window_, &paint);
            GdiFlush();
            if (after_paint) after_paint();
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;  // Paint covers every pixel
        case WM_SIZE:
            UpdateScrollBars();
            return 0;
        case WM_HSCROLL:
            Scroll(SB_HORZ, LOWORD(wparam));
            return 0;
        case WM_VSCROLL:
            Scroll(SB_VERT, LOWORD(wparam));
            return 0;
        case WM_MOUSEWHEEL:
            // Only the direction of the turn counts: each message scrolls by one line of 16
            // pixels.
            Scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wparam) > 0 ? SB_LINEUP : SB_LINEDOWN);
            return 0;
        case WM_MOUSEMOVE: {
            // Windows reports the pointer's leaving once per request, so it is asked for again on
            // each move.
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, window_, 0};
            TrackMouseEvent(&track);
            // The coordinates are signed 16-bit values; without the casts a negative one would
            // turn into a large positive one.
            Hover(short(LOWORD(lparam)), short(HIWORD(lparam)));
            return 0;
        }
        case WM_MOUSELEAVE:
            Hover(-1, -1);
            return 0;
        default:
            return DefWindowProcW(window_, message, wparam, lparam);
    }
}
