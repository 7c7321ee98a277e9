#include "drawing_scale.h"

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

namespace {

using PixelFormat = agg::pixfmt_bgra32_pre;

std::vector<uint32_t> Premultiplied(const Picture& picture) {
    std::vector<uint32_t> pixels(picture.pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        Argb c = Unpack(picture.pixels[i]);
        if (c.a == 0xFF || c.a == 0) {
            pixels[i] = c.a ? picture.pixels[i] : 0;
            continue;
        }
        auto times = [&](uint8_t v) { return uint8_t((v * c.a + 127) / 255); };
        pixels[i] = Pack({c.a, times(c.r), times(c.g), times(c.b)});
    }
    return pixels;
}

void Straighten(std::vector<uint32_t>& pixels) {
    for (uint32_t& pixel : pixels) {
        Argb c = Unpack(pixel);
        if (c.a == 0xFF) continue;
        if (c.a == 0) {
            pixel = 0;
            continue;
        }
        auto straight = [&](uint8_t v) { return uint8_t(std::min(255, (v * 255 + c.a / 2) / c.a)); };
        pixel = Pack({c.a, straight(c.r), straight(c.g), straight(c.b)});
    }
}

}  // namespace

std::vector<uint32_t> HalvedPremultiplied(const std::vector<uint32_t>& pixels, int& width, int& height) {
    int half_width = (width + 1) / 2, half_height = (height + 1) / 2;
    std::vector<uint32_t> half(size_t(half_width) * half_height);
    for (int y = 0; y < half_height; ++y)
        for (int x = 0; x < half_width; ++x) {
            unsigned sums[4] = {}, count = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    int sx = std::min(2 * x + dx, width - 1), sy = std::min(2 * y + dy, height - 1);
                    uint32_t pixel = pixels[size_t(sy) * width + sx];
                    for (int c = 0; c < 4; ++c) sums[c] += pixel >> (8 * c) & 0xFF;
                    ++count;
                }
            uint32_t mean = 0;
            for (int c = 0; c < 4; ++c) mean |= ((sums[c] + count / 2) / count) << (8 * c);
            half[size_t(y) * half_width + x] = mean;
        }
    width = half_width;
    height = half_height;
    return half;
}

namespace {

agg::rendering_buffer Rows(uint32_t* pixels, int width, int height) {
    return agg::rendering_buffer(reinterpret_cast<agg::int8u*>(pixels), unsigned(width),
                                 unsigned(height), width * 4);
}

}  // namespace

Picture ScaledPicture(const Picture& picture, int width, int height) {
    if (width == picture.width && height == picture.height) return picture;
    std::vector<uint32_t> source_pixels = Premultiplied(picture);
    int source_width = picture.width, source_height = picture.height;
    while ((source_width > 2 * width && source_width > 1) || (source_height > 2 * height && source_height > 1))
        source_pixels = HalvedPremultiplied(source_pixels, source_width, source_height);
    Picture scaled(width, height);
    agg::rendering_buffer source_rows = Rows(source_pixels.data(), source_width, source_height);
    agg::rendering_buffer target_rows = Rows(scaled.pixels.data(), width, height);
    PixelFormat source(source_rows), target(target_rows);
    agg::renderer_base<PixelFormat> renderer(target);

    // From a target pixel to where it lies in the source picture.
    agg::trans_affine to_source;
    to_source.scale(double(source_width) / width, double(source_height) / height);
    using Source = agg::image_accessor_clip<PixelFormat>;
    Source clipped(source, agg::rgba8(0, 0, 0, 0));
    using Interpolator = agg::span_interpolator_linear<>;
    Interpolator interpolator(to_source);
    agg::span_image_filter_rgba_bilinear<Source, Interpolator> spans(clipped, interpolator);

    agg::rasterizer_scanline_aa<> area;
    area.move_to_d(0, 0);
    area.line_to_d(width, 0);
    area.line_to_d(width, height);
    area.line_to_d(0, height);
    agg::scanline_u8 scanline;
    agg::span_allocator<agg::rgba8> allocator;
    agg::render_scanlines_aa(area, scanline, renderer, allocator, spans);
    Straighten(scaled.pixels);
    return scaled;
}
