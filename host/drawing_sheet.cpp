/*
 * Lays captioned pictures out in a grid and returns them as one opaque picture. ContactSheet takes
 * one common area from ShownArea, crops each frame to it, blends it over the panel and copies it
 * into a bitmap that GDI also draws the text on. Pixels are thus written both directly and by GDI
 * in the same memory, and GdiFlush keeps the two in order. The result is copied out before the
 * bitmap is deleted.
 */
#include "drawing_sheet.h"

#include <windows.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace {

constexpr int kMargin = 16;
constexpr int kCaptionHeight = 30;
constexpr int kTitleHeight = 40;
constexpr char kCaptionFace[] = "Liberation Sans";

// Light text on a dark panel, dark text on a light one.
COLORREF TextColourFor(uint32_t panel) {
    unsigned r = panel >> 16 & 0xFF, g = panel >> 8 & 0xFF, b = panel & 0xFF;
    // The weights add up to 1000, so the brightness stays within 0 to 255. A panel of 0x0000FF
    // gives 255 * 114 / 1000 = 29 and light text; 0x808080 gives exactly 128 and dark text.
    return (r * 299 + g * 587 + b * 114) / 1000 < 128 ? RGB(240, 240, 240) : RGB(16, 16, 16);
}

void DrawLabel(HDC dc, const std::string& text, RECT box, int height, int weight, COLORREF colour) {
    LOGFONTA font{};
    font.lfHeight = -height;  // negative: the em height
    font.lfWeight = weight;
    font.lfQuality = ANTIALIASED_QUALITY;
    std::strcpy(font.lfFaceName, kCaptionFace);
    HFONT handle = CreateFontIndirectA(&font);
    HGDIOBJ old = SelectObject(dc, handle);
    SetTextColor(dc, colour);
    SetBkMode(dc, TRANSPARENT);
    // NOPREFIX draws an & as itself instead of underlining the next letter; text too wide for the
    // box ends in an ellipsis.
    DrawTextA(dc, text.c_str(), int(text.size()), &box,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
    // A font still selected into a device context must not be deleted, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(handle);
}

// The smallest rectangle holding every pixel that shows in any frame, so that a face drawn off the
// centre of its bitmap sits centred in its cell, and all frames keep the same framing.
RECT ShownArea(const std::vector<SheetFrame>& frames) {
    // Starts inside out, so the first pixel that shows sets all four sides. Right and bottom are
    // one past the last pixel: a single pixel at (3, 5) gives {3, 5, 4, 6}.
    RECT area = {INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (const SheetFrame& frame : frames)
        for (int y = 0; y < frame.picture.height; ++y)
            for (int x = 0; x < frame.picture.width; ++x)
                if (frame.picture.at(x, y) >> 24)
                    area = {std::min<LONG>(area.left, x), std::min<LONG>(area.top, y),
                            std::max<LONG>(area.right, x + 1), std::max<LONG>(area.bottom, y + 1)};
    // No frames, or nothing showing in them, still gives a cell one pixel in size.
    if (area.left > area.right) area = {0, 0, 1, 1};
    return area;
}

// Frames may differ in size while the area is common to all; what lies outside this picture stays
// 0, see-through.
Picture Cropped(const Picture& picture, RECT area) {
    Picture cropped(area.right - area.left, area.bottom - area.top);
    for (int y = 0; y < cropped.height; ++y)
        for (int x = 0; x < cropped.width; ++x)
            if (picture.contains(area.left + x, area.top + y))
                cropped.at(x, y) = picture.at(area.left + x, area.top + y);
    return cropped;
}

}  // namespace

Picture ContactSheet(const std::vector<SheetFrame>& frames, int columns, uint32_t panel,
                     const std::string& title) {
    int count = int(frames.size());
    // At least one column, and no more than there are frames. Five frames in three columns make (5
    // + 2) / 3 = 2 rows; no frames make one column and no rows.
    columns = std::max(1, std::min(columns, std::max(count, 1)));
    int rows = (count + columns - 1) / columns;
    RECT shown_area = ShownArea(frames);
    int cell_w = shown_area.right - shown_area.left, cell_h = shown_area.bottom - shown_area.top;
    int top = title.empty() ? kMargin : kTitleHeight + kMargin / 2;
    int width = kMargin + columns * (cell_w + kMargin);
    int height = top + rows * (cell_h + kCaptionHeight + kMargin);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // Negative for a top-down bitmap, so that row y starts at pixel y * width, as in Picture. At
    // 32 bits a pixel the rows have no padding.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    auto* pixels = static_cast<uint32_t*>(bits);
    std::fill(pixels, pixels + size_t(width) * height, panel | 0xFF000000u);

    for (int i = 0; i < count; ++i) {
        int x = kMargin + (i % columns) * (cell_w + kMargin);
        int y = top + (i / columns) * (cell_h + kCaptionHeight + kMargin);
        Picture shown = OnPanel(Cropped(frames[i].picture, shown_area), panel);
        int dx = x + (cell_w - shown.width) / 2, dy = y + (cell_h - shown.height) / 2;
        for (int row = 0; row < shown.height; ++row)
            std::memcpy(pixels + size_t(dy + row) * width + dx, &shown.pixels[size_t(row) * shown.width],
                        size_t(shown.width) * 4);
        GdiFlush();
        RECT caption = {x, y + cell_h, x + cell_w, y + cell_h + kCaptionHeight};
        DrawLabel(dc, frames[i].caption, caption, 18, FW_NORMAL, TextColourFor(panel));
        // GDI may hold drawing calls back in a batch; this finishes the caption before the next
        // frame's pixels are written directly.
        GdiFlush();
    }
    if (!title.empty()) {
        RECT box = {0, 0, width, kTitleHeight};
        DrawLabel(dc, title, box, 22, FW_BOLD, TextColourFor(panel));
    }
    GdiFlush();

    Picture sheet(width, height);
    // GDI's text drawing does not keep the alpha byte, so each pixel is made opaque again.
    for (size_t i = 0; i < sheet.pixels.size(); ++i) sheet.pixels[i] = pixels[i] | 0xFF000000u;
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    return sheet;
}
