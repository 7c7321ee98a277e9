// The window's view of the gauge: the picture at a zoom of 1 to 4 with whole pixels kept (each
// pixel a square of zoom x zoom, no smoothing), scrolled when it does not fit, with the gauge's
// mouse regions drawn over it on request. It tells its owner which region the pointer is over, and
// how large it must be to show the picture whole, so that its owner can size it to the zoom.
#pragma once

#include <windows.h>

#include <functional>
#include <vector>

#include "drawing_picture.h"
#include "mouse_regions.h"

class GaugeView {
public:
    static constexpr int kMargin = 8;  // between the view's edge and the picture

    // Creates the view as child `id` of `parent`.
    GaugeView(HWND parent, int id);
    ~GaugeView();
    GaugeView(const GaugeView&) = delete;
    GaugeView& operator=(const GaugeView&) = delete;
    HWND window() const { return window_; }

    // Called at the start of every paint, so that the owner can draw a pending frame first, and
    // once the paint has reached the screen (after GdiFlush).
    std::function<void()> before_paint;
    std::function<void()> after_paint;
    // Called when the region under the pointer changes: its index, or -1.
    std::function<void(int region)> on_hover;

    // The opaque picture to show (the gauge over its backdrop). True when it is of another size
    // than the last, so that the view's size (SizeIn) changed.
    bool SetPicture(const Picture& picture);
    void SetZoom(int zoom);
    int zoom() const { return zoom_; }
    // The regions of a gauge of `gauge_size` pixels that lies at `place` in the picture (scaled to
    // it, on a panel); an empty place is the whole picture, the gauge at its own size.
    void SetRegions(const std::vector<MouseRegion>& regions, bool shown, RECT place = {0, 0, 0, 0},
                    SIZE gauge_size = {0, 0});
    int hovered() const { return hovered_; }
    // A text to show in place of a picture, while there is none.
    void SetPlaceholder(const std::wstring& text);

    // The size to give the view within `room`: the picture at its zoom whole, with kMargin around
    // it, where that fits; where it does not, all of the room that way and room for the scroll bar
    // the other way. All of the room while there is no picture (a placeholder's text takes it).
    SIZE SizeIn(SIZE room) const;

    // Where the picture's top-left pixel is on the screen.
    POINT PictureOrigin() const;
    // And in the view: centred where it fits, kMargin from the edge where it must be scrolled.
    POINT Origin() const;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT Handle(UINT message, WPARAM wparam, LPARAM lparam);
    void Paint(HDC dc, const RECT& client);
    void PaintRegions(HDC dc, POINT origin);
    void UpdateScrollBars();
    void Scroll(int bar, int request);
    void Hover(int x, int y);
    // The picture at the zoom, each pixel repeated into a zoom x zoom square, in a bitmap the
    // paint copies from as it is.
    void Enlarge();

    HWND window_ = nullptr;
    int width_ = 0, height_ = 0;  // the picture's, at zoom 1
    std::vector<uint32_t> pixels_;  // top row first, 0xAARRGGBB as a DIB takes them
    int zoom_ = 1;
    HDC enlarged_dc_ = nullptr;
    HBITMAP enlarged_ = nullptr;
    HGDIOBJ enlarged_old_ = nullptr;
    uint32_t* enlarged_bits_ = nullptr;
    SIZE enlarged_size_ = {0, 0};
    POINT scroll_ = {0, 0};
    std::vector<MouseRegion> regions_;
    RECT region_place_ = {0, 0, 0, 0};
    SIZE region_gauge_ = {0, 0};
    // The place and the gauge's own size the regions are drawn with: the whole picture by default.
    RECT RegionPlace() const;
    SIZE RegionGauge() const;
    bool regions_shown_ = false;
    int hovered_ = -1;
    std::wstring placeholder_;
};
