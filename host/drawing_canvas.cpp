#include "drawing_canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "drawing_gdiplus.h"

namespace {

// GDI+ view of premultiplied pixels that stay where they are; the view only borrows them.
Gdiplus::Bitmap Borrow(uint32_t* pixels, int width, int height) {
    return Gdiplus::Bitmap(width, height, width * 4, PixelFormat32bppPARGB,
                           reinterpret_cast<BYTE*>(pixels));
}

uint32_t* Pixels(const KeyedBitmap& bitmap) { return const_cast<uint32_t*>(bitmap.pixels.data()); }

// The bitmap with a see-through border `border` pixels wide. The resampler does not look beyond
// a bitmap's edge, so a shape that fills the bitmap to its edge (the temperature needle's bar
// does) would keep a hard, jagged outline there; with the border every outline is blended.
KeyedBitmap WithBorder(const KeyedBitmap& bitmap, int border) {
    KeyedBitmap padded;
    padded.width = bitmap.width + 2 * border;
    padded.height = bitmap.height + 2 * border;
    padded.bits_per_pixel = bitmap.bits_per_pixel;
    padded.pixels.assign(size_t(padded.width) * padded.height, 0);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(&padded.pixels[size_t(y + border) * padded.width + border],
                    &bitmap.pixels[size_t(y) * bitmap.width], size_t(bitmap.width) * 4);
    return padded;
}

}  // namespace

Canvas::Canvas(int width, int height) : width_(width), height_(height) {
    EnsureGdiplus();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as GDI+ and Picture keep them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    old_bitmap_ = SelectObject(dc_, dib_);
    std::memset(bits_, 0, size_t(width) * height * 4);
}

Canvas::~Canvas() {
    SelectObject(dc_, old_bitmap_);
    DeleteObject(dib_);
    DeleteDC(dc_);
}

void Canvas::DrawImage(const KeyedBitmap& bitmap, PixelPair at) {
    GdiFlush();
    // One bitmap pixel to one canvas pixel, and every pixel of a keyed bitmap opaque or see-through:
    // laid over the canvas, an opaque pixel replaces what is there and a see-through one leaves it.
    // A copy of the opaque pixels does exactly that, without GDI+'s resampler, at a tenth of its
    // cost (the face is drawn anew for every frame the workbench shows).
    for (int y = std::max(0, -at.y); y < bitmap.height && at.y + y < height_; ++y) {
        const uint32_t* source = &bitmap.pixels[size_t(y) * bitmap.width];
        uint32_t* target = bits_ + size_t(at.y + y) * width_ + at.x;
        for (int x = std::max(0, -at.x); x < bitmap.width && at.x + x < width_; ++x)
            if (source[x] >> 24) target[x] = source[x];
    }
}

void Canvas::DrawTurned(const KeyedBitmap& bitmap, PixelPair pivot, PixelPair position,
                        double degrees) {
    constexpr int kBorder = 2;
    KeyedBitmap padded = WithBorder(bitmap, kBorder);
    pivot = {pivot.x + kBorder, pivot.y + kBorder};
    GdiFlush();
    Gdiplus::Bitmap target = Borrow(bits_, width_, height_);
    Gdiplus::Bitmap source = Borrow(Pixels(padded), padded.width, padded.height);
    Gdiplus::Graphics graphics(&target);
    graphics.SetInterpolationMode(Gdiplus::InterpolationModeHighQualityBilinear);
    // Pixel (i, j) covers the square from (i, j) to (i + 1, j + 1), in the bitmap as on the
    // canvas, so the centre of a pixel is at +0.5 in both.
    graphics.SetPixelOffsetMode(Gdiplus::PixelOffsetModeHalf);
    graphics.SetCompositingMode(Gdiplus::CompositingModeSourceOver);
    graphics.SetCompositingQuality(Gdiplus::CompositingQualityHighQuality);
    // Angles are never reduced by the gauge; reduce here in double so the float GDI+ takes
    // keeps its precision at 3510 degrees as at 0.
    double turn = std::fmod(degrees, 360.0);
    graphics.TranslateTransform(Gdiplus::REAL(position.x + 0.5), Gdiplus::REAL(position.y + 0.5));
    graphics.RotateTransform(Gdiplus::REAL(turn));
    graphics.TranslateTransform(Gdiplus::REAL(-(pivot.x + 0.5)), Gdiplus::REAL(-(pivot.y + 0.5)));
    graphics.DrawImage(&source, Gdiplus::Rect(0, 0, padded.width, padded.height), 0, 0,
                       padded.width, padded.height, Gdiplus::UnitPixel);
}

HFONT CreateBoxFont(HDC dc, const StringElement& record, const char* text) {
    LOGFONTA font{};
    font.lfWeight = LONG(record.font_weight);
    font.lfCharSet = BYTE(record.font_charset);
    font.lfQuality = ANTIALIASED_QUALITY;
    font.lfOutPrecision = OUT_TT_PRECIS;
    std::memcpy(font.lfFaceName, record.font_face, sizeof font.lfFaceName - 1);
    std::string sample = record.char_count > 0 ? std::string(record.char_count, '0') : text;
    for (LONG height = record.box.height; height > 1; --height) {
        font.lfHeight = height;  // positive: the character cell's height
        HFONT handle = CreateFontIndirectA(&font);
        HGDIOBJ old = SelectObject(dc, handle);
        SIZE extent{};
        GetTextExtentPoint32A(dc, sample.c_str(), int(sample.size()), &extent);
        SelectObject(dc, old);
        if (extent.cx <= record.box.width) return handle;
        DeleteObject(handle);
    }
    font.lfHeight = 1;
    return CreateFontIndirectA(&font);
}

void Canvas::DrawTextBox(const StringElement& record, const char* text) {
    GdiFlush();
    RECT box = {record.header.position.x, record.header.position.y,
                record.header.position.x + record.box.width, record.header.position.y + record.box.height};
    HBRUSH back = CreateSolidBrush(record.back_color);
    FillRect(dc_, &box, back);
    DeleteObject(back);

    HFONT font = CreateBoxFont(dc_, record, text);
    HGDIOBJ old_font = SelectObject(dc_, font);
    SetTextColor(dc_, record.fore_color);
    SetBkMode(dc_, TRANSPARENT);
    DrawTextA(dc_, text, -1, &box, record.text_format);
    SelectObject(dc_, old_font);
    DeleteObject(font);
    GdiFlush();

    // GDI leaves the alpha byte of what it draws undefined; the filled box is opaque throughout.
    for (LONG y = std::max(box.top, 0L); y < std::min(box.bottom, LONG(height_)); ++y)
        for (LONG x = std::max(box.left, 0L); x < std::min(box.right, LONG(width_)); ++x)
            bits_[size_t(y) * width_ + x] |= 0xFF000000u;
}

Picture Canvas::picture() const {
    GdiFlush();
    Picture picture(width_, height_);
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
        Argb c = Unpack(bits_[i]);
        if (c.a != 0 && c.a != 255) {
            auto straight = [&](uint8_t v) { return uint8_t(std::min(255, (v * 255 + c.a / 2) / c.a)); };
            c = {c.a, straight(c.r), straight(c.g), straight(c.b)};
        } else if (c.a == 0) {
            c = {0, 0, 0, 0};
        }
        picture.pixels[i] = Pack(c);
    }
    return picture;
}
