/*
 * Draws into one block of premultiplied pixels that GDI and Anti-Grain Geometry share. The image
 * copies take opaque pixels only, while turned or scaled pictures go through Resample, which
 * blends them and widens blended_ to cover the area. ReadInto converts only that rectangle to
 * straight alpha, so a new drawing path that leaves partial alpha must widen it too. GDI may queue
 * its work, so GdiFlush comes before the memory is touched directly. Layer captures a finished
 * canvas, and DrawLayer replays it on one of equal size.
 */
#include "drawing_canvas.h"

#include <agg_image_accessors.h>
#include <agg_pixfmt_rgba.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_scanline_u.h>
#include <agg_span_allocator.h>
#include <agg_span_image_filter_rgba.h>
#include <agg_span_interpolator_linear.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

// Premultiplied pixels stored B, G, R, A in memory: a 32-bit DIB's order, and the bitmaps' (their
// words are 0xAARRGGBB, little-endian).
using PixelFormat = agg::pixfmt_bgra32_pre;

agg::rendering_buffer Rows(uint32_t* pixels, int width, int height) {
    return agg::rendering_buffer(reinterpret_cast<agg::int8u*>(pixels), unsigned(width),
                                 unsigned(height), width * 4);
}

constexpr double kPi = 3.14159265358979323846;

}  // namespace

struct Canvas::Turner {
    agg::rasterizer_scanline_aa<> area;
    agg::scanline_u8 scanline;
    agg::span_allocator<agg::rgba8> allocator;
};

KeyedBitmap WithBorder(const KeyedBitmap& bitmap, int border) {
    KeyedBitmap padded;
    padded.width = bitmap.width + 2 * border;
    padded.height = bitmap.height + 2 * border;
    padded.bits_per_pixel = bitmap.bits_per_pixel;
    // Zero is see-through, so only the inner rectangle needs copying. A 10 by 40 bitmap with a
    // border of 2 becomes 14 by 44, and its first pixel lands at index 2 * 14 + 2 = 30.
    padded.pixels.assign(size_t(padded.width) * padded.height, 0);
    for (int y = 0; y < bitmap.height; ++y)
        std::memcpy(&padded.pixels[size_t(y + border) * padded.width + border],
                    &bitmap.pixels[size_t(y) * bitmap.width], size_t(bitmap.width) * 4);
    return padded;
}

Canvas::Canvas(int width, int height)
    : width_(width), height_(height), turner_(std::make_unique<Turner>()) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first, as Picture keeps them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    dib_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<uint32_t*>(bits);
    // The bitmap the context came with is kept for the destructor to select back: GDI does not
    // delete a bitmap that is still selected into a context.
    old_bitmap_ = SelectObject(dc_, dib_);
    Clear();
}

Canvas::~Canvas() {
    SelectObject(dc_, old_bitmap_);
    DeleteObject(dib_);
    DeleteDC(dc_);
}

void Canvas::Clear() {
    GdiFlush();
    std::memset(bits_, 0, size_t(width_) * height_ * 4);
    blended_ = {0, 0, 0, 0};
}

void Canvas::DrawImage(const KeyedBitmap& bitmap, PixelPair at) {
    GdiFlush();
    // One bitmap pixel to one canvas pixel, and every pixel of a keyed bitmap opaque or see-through:
    // laid over the canvas, an opaque pixel replaces what is there and a see-through one leaves it.
    // A copy of the opaque pixels does exactly that, with no resampling.
    for (int y = std::max(0, -at.y); y < bitmap.height && at.y + y < height_; ++y) {
        const uint32_t* source = &bitmap.pixels[size_t(y) * bitmap.width];
        uint32_t* target = bits_ + size_t(at.y + y) * width_ + at.x;
        for (int x = std::max(0, -at.x); x < bitmap.width && at.x + x < width_; ++x)
            if (source[x] >> 24) target[x] = source[x];
    }
}

void Canvas::DrawImage(const KeyedBitmap& bitmap, const std::vector<OpaqueRun>& runs, PixelPair at) {
    GdiFlush();
    for (const OpaqueRun& run : runs) {
        int y = at.y + run.y;
        // Clips the run to the canvas. With at.x = -3, a run at column 1 of length 5 gives from =
        // 0 and to = 3, and the copy starts at bitmap column 0 - (-3) = 3, skipping the two pixels
        // left of the canvas.
        int from = std::max(at.x + run.x, 0), to = std::min(at.x + run.x + run.length, width_);
        if (y < 0 || y >= height_ || from >= to) continue;
        std::memcpy(bits_ + size_t(y) * width_ + from, &bitmap.pixels[size_t(run.y) * bitmap.width + (from - at.x)],
                    size_t(to - from) * 4);
    }
}

void Canvas::DrawTurned(const KeyedBitmap& bordered, PixelPair pivot, PixelPair position,
                        double degrees, double scale_x, double scale_y) {
    if (!std::isfinite(degrees)) return;
    GdiFlush();
    // Angles are never reduced by the gauge; reduce here so that 3510 degrees turns as exactly as 0.
    double radians = std::fmod(degrees, 360.0) * kPi / 180.0;
    // Pixel (i, j) covers the square from (i, j) to (i + 1, j + 1), in the bitmap as on the
    // canvas, so the centre of a pixel is at +0.5 in both.
    double pivot_x = pivot.x + kTurnBorder + 0.5, pivot_y = pivot.y + kTurnBorder + 0.5;
    double centre_x = position.x + 0.5, centre_y = position.y + 0.5;
    // Each call adds a step after those already there: pivot to the origin, turn, move to the
    // target, then scale about the canvas origin. With pivot.x 5, position.x 100 and scale_x 1.5,
    // the pivot goes from 7.5 to 0, stays there through the turn, moves to 100.5 and ends at
    // 150.75.
    agg::trans_affine to_canvas;
    to_canvas.translate(-pivot_x, -pivot_y);
    to_canvas.rotate(radians);
    to_canvas.translate(centre_x, centre_y);
    to_canvas.scale(scale_x, scale_y);
    // The resampler walks the canvas and asks where each pixel comes from in the bitmap.
    agg::trans_affine to_bitmap;
    // The inverse of to_canvas, built from the opposite steps in reverse order; a change to one
    // chain needs the matching change in the other. Neither scale may be zero, as both are divided
    // by.
    to_bitmap.scale(1.0 / scale_x, 1.0 / scale_y);
    to_bitmap.translate(-centre_x, -centre_y);
    to_bitmap.rotate(-radians);
    to_bitmap.translate(pivot_x, pivot_y);

    Resample(bordered.pixels.data(), bordered.width, bordered.height, to_canvas, to_bitmap);
}

void Canvas::DrawScaled(const uint32_t* pixels, int width, int height, double x, double y,
                        double scale_x, double scale_y) {
    GdiFlush();
    // Scales first and moves second, so x and y are canvas units and are not scaled themselves:
    // with scale 2 and x = 10, source column 5 starts at 20.
    agg::trans_affine to_canvas;
    to_canvas.scale(scale_x, scale_y);
    to_canvas.translate(x, y);
    agg::trans_affine to_source;
    to_source.translate(-x, -y);
    to_source.scale(1.0 / scale_x, 1.0 / scale_y);
    Resample(pixels, width, height, to_canvas, to_source);
}

void Canvas::Resample(const uint32_t* pixels, int width, int height, const agg::trans_affine& to_canvas,
                      const agg::trans_affine& to_source) {
    // The area to fill: the source's rectangle, moved onto the canvas.
    agg::rasterizer_scanline_aa<>& area = turner_->area;
    area.reset();
    area.clip_box(0, 0, width_, height_);
    const double corners[4][2] = {{0, 0}, {double(width), 0}, {double(width), double(height)}, {0, double(height)}};
    // Starts inside out so that the corners can only widen it. They are clamped to the canvas and
    // rounded outward, so a shape from 10.4 to 20.2 counts as 10 to 21, and one wholly to one side
    // ends with left >= right or top >= bottom.
    RECT bounds = {width_, height_, 0, 0};
    for (int i = 0; i < 4; ++i) {
        double x = corners[i][0], y = corners[i][1];
        to_canvas.transform(&x, &y);
        if (i == 0) area.move_to_d(x, y);
        else area.line_to_d(x, y);
        bounds.left = std::min<LONG>(bounds.left, LONG(std::floor(std::max(x, 0.0))));
        bounds.top = std::min<LONG>(bounds.top, LONG(std::floor(std::max(y, 0.0))));
        bounds.right = std::max<LONG>(bounds.right, LONG(std::ceil(std::min(x, double(width_)))));
        bounds.bottom = std::max<LONG>(bounds.bottom, LONG(std::ceil(std::min(y, double(height_)))));
    }
    // A shape off the canvas adds nothing. The rectangle must stay within the canvas, because
    // ReadInto indexes pixels by it without a further check.
    if (bounds.left < bounds.right && bounds.top < bounds.bottom)
        UnionRect(&blended_, &blended_, &bounds);

    agg::rendering_buffer target_rows = Rows(bits_, width_, height_);
    PixelFormat target(target_rows);
    agg::renderer_base<PixelFormat> renderer(target);
    agg::rendering_buffer source_rows = Rows(const_cast<uint32_t*>(pixels), width, height);
    PixelFormat source(source_rows);
    using Source = agg::image_accessor_clip<PixelFormat>;
    Source clipped(source, agg::rgba8(0, 0, 0, 0));
    using Interpolator = agg::span_interpolator_linear<>;
    Interpolator interpolator(const_cast<agg::trans_affine&>(to_source));
    agg::span_image_filter_rgba_bilinear<Source, Interpolator> spans(clipped, interpolator);
    agg::render_scanlines_aa(area, turner_->scanline, renderer, turner_->allocator, spans);
}

// Tries heights downward from the box's height and keeps the first at which the sample fits, which
// makes it the largest. The caller owns the returned font and has to delete it.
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
        // The font has to leave the context before it can be deleted; a rejected one is deleted at
        // once, so the search leaves no handles behind.
        SelectObject(dc, old);
        if (extent.cx <= record.box.width) return handle;
        DeleteObject(handle);
    }
    font.lfHeight = 1;
    return CreateFontIndirectA(&font);
}

void Canvas::DrawLayer(const CanvasLayer& layer) {
    GdiFlush();
    // Runs and blended indices were computed for the layer's own width, so on another size they
    // would hit the wrong pixels or run outside the buffer; such a layer is ignored.
    if (layer.width != width_ || layer.height != height_) return;
    for (const OpaqueRun& run : layer.runs) {
        size_t at = size_t(run.y) * width_ + run.x;
        std::memcpy(bits_ + at, &layer.pixels[at], size_t(run.length) * 4);
    }
    UnionRect(&blended_, &blended_, &layer.blended_bounds);
    // Premultiplied "over": what is beneath shows through by what the layer leaves.
    for (uint32_t at : layer.blended) {
        // With a top pixel of alpha 128 and a channel of 64 over an opaque pixel's 200, left is
        // 127 and the channel becomes 64 + (200 * 127 + 127) / 255 = 164; alpha comes to 128 + 127
        // = 255. The added 127 rounds the division to nearest.
        uint32_t top = layer.pixels[at], below = bits_[at], left = 255 - (top >> 24), out = 0;
        for (int shift = 0; shift < 32; shift += 8)
            out |= ((top >> shift & 0xFF) + ((below >> shift & 0xFF) * left + 127) / 255) << shift;
        bits_[at] = out;
    }
}

CanvasLayer Canvas::Layer() const {
    GdiFlush();
    CanvasLayer layer;
    layer.width = width_;
    layer.height = height_;
    layer.pixels.assign(bits_, bits_ + size_t(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_;) {
            uint32_t alpha = layer.pixels[size_t(y) * width_ + x] >> 24;
            // A row with alphas 0, 255, 255, 128 yields one run at column 1 of length 2 and one
            // blended pixel at column 3. Runs end at the row's edge, so each belongs to a single
            // row.
            if (alpha != 0xFF) {
                if (alpha) {
                    layer.blended.push_back(uint32_t(size_t(y) * width_ + x));
                    RECT pixel = {x, y, x + 1, y + 1};
                    UnionRect(&layer.blended_bounds, &layer.blended_bounds, &pixel);
                }
                ++x;
                continue;
            }
            int start = x;
            while (x < width_ && layer.pixels[size_t(y) * width_ + x] >> 24 == 0xFF) ++x;
            layer.runs.push_back({y, start, x - start});
        }
    return layer;
}

void Canvas::DrawTextBox(const StringElement& record, const char* text, HFONT font, PixelPair offset) {
    GdiFlush();
    RECT box = {record.header.position.x - offset.x, record.header.position.y - offset.y,
                record.header.position.x - offset.x + record.box.width,
                record.header.position.y - offset.y + record.box.height};
    HBRUSH back = CreateSolidBrush(record.back_color);
    FillRect(dc_, &box, back);
    DeleteObject(back);

    HGDIOBJ old_font = SelectObject(dc_, font);
    SetTextColor(dc_, record.fore_color);
    SetBkMode(dc_, TRANSPARENT);
    DrawTextA(dc_, text, -1, &box, record.text_format);
    SelectObject(dc_, old_font);
    // The text must have reached memory before the loop sets alpha in the same pixels, or GDI
    // could overwrite it afterwards.
    GdiFlush();

    // GDI leaves the alpha byte of what it draws undefined; the filled box is opaque throughout.
    for (LONG y = std::max(box.top, 0L); y < std::min(box.bottom, LONG(height_)); ++y)
        for (LONG x = std::max(box.left, 0L); x < std::min(box.right, LONG(width_)); ++x)
            bits_[size_t(y) * width_ + x] |= 0xFF000000u;
}

Picture Canvas::picture() const {
    Picture picture;
    ReadInto(picture);
    return picture;
}

void Canvas::ReadInto(Picture& picture) const {
    GdiFlush();
    picture.width = width_;
    picture.height = height_;
    picture.pixels.resize(size_t(width_) * height_);
    // Opaque pixels are the same premultiplied or not, and see-through ones are all zero: only
    // where a needle was blended in can a pixel lie between.
    std::memcpy(picture.pixels.data(), bits_, picture.pixels.size() * 4);
    for (LONG y = blended_.top; y < blended_.bottom; ++y)
        for (LONG x = blended_.left; x < blended_.right; ++x) {
            uint32_t& pixel = picture.pixels[size_t(y) * width_ + x];
            Argb c = Unpack(pixel);
            if (c.a == 0 || c.a == 0xFF) continue;
            // Rounds to nearest: alpha 128 and a premultiplied 64 give (64 * 255 + 64) / 128 =
            // 128. The cap covers a channel larger than its alpha, which would otherwise wrap when
            // narrowed to a byte.
            auto straight = [&](uint8_t v) { return uint8_t(std::min(255, (v * 255 + c.a / 2) / c.a)); };
            pixel = Pack({c.a, straight(c.r), straight(c.g), straight(c.b)});
        }
}
