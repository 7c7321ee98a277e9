#include "drawing_picture.h"

#include <algorithm>

namespace {
uint8_t Blend(uint8_t top, uint8_t top_alpha, uint8_t bottom, uint8_t bottom_alpha,
              unsigned out_alpha) {
    if (out_alpha == 0) return 0;
    unsigned top_part = top * top_alpha * 255u;
    unsigned bottom_part = bottom * bottom_alpha * (255u - top_alpha);
    return uint8_t((top_part + bottom_part + out_alpha * 255u / 2) / (out_alpha * 255u));
}

// One pixel of `above` laid over one of `below`.
uint32_t OverPixel(uint32_t above, uint32_t below) {
    // Most pixels are opaque or see-through, and the blend gives exactly these for them.
    if (above >> 24 == 0xFF) return above;
    if (above >> 24 == 0) return below >> 24 ? below : 0;
    Argb t = Unpack(above), b = Unpack(below);
    unsigned alpha = t.a + b.a * (255u - t.a) / 255u;
    return Pack({uint8_t(alpha), Blend(t.r, t.a, b.r, b.a, alpha), Blend(t.g, t.a, b.g, b.a, alpha),
                 Blend(t.b, t.a, b.b, b.a, alpha)});
}
}  // namespace

Picture Over(const Picture& top, const Picture& bottom) {
    Picture out(bottom.width, bottom.height);
    for (size_t i = 0; i < out.pixels.size(); ++i) out.pixels[i] = OverPixel(top.pixels[i], bottom.pixels[i]);
    return out;
}

void LayOver(const Picture& top, Picture& bottom, int x, int y) {
    int first = std::max(0, -x), last = std::min(top.width, bottom.width - x);
    for (int row = std::max(0, -y); row < top.height && y + row < bottom.height; ++row) {
        const uint32_t* above = &top.pixels[size_t(row) * top.width];
        uint32_t* below = &bottom.pixels[size_t(y + row) * bottom.width + x];
        for (int column = first; column < last; ++column) {
            uint32_t pixel = above[column];
            // The common cases first: an opaque pixel replaces, a see-through one leaves what is there
            // (as OverPixel gives, but for a see-through pixel over a see-through one, which is 0 too).
            if (pixel >> 24 == 0xFF) below[column] = pixel;
            else if (pixel >> 24) below[column] = OverPixel(pixel, below[column]);
            else if (!(below[column] >> 24)) below[column] = 0;
        }
    }
}

Picture OnPanel(const Picture& picture, uint32_t panel) {
    return Over(picture, Picture(picture.width, picture.height, panel | 0xFF000000u));
}
