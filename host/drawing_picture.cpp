#include "drawing_picture.h"

namespace {
uint8_t Blend(uint8_t top, uint8_t top_alpha, uint8_t bottom, uint8_t bottom_alpha,
              unsigned out_alpha) {
    if (out_alpha == 0) return 0;
    unsigned top_part = top * top_alpha * 255u;
    unsigned bottom_part = bottom * bottom_alpha * (255u - top_alpha);
    return uint8_t((top_part + bottom_part + out_alpha * 255u / 2) / (out_alpha * 255u));
}
}  // namespace

Picture Over(const Picture& top, const Picture& bottom) {
    Picture out(bottom.width, bottom.height);
    for (size_t i = 0; i < out.pixels.size(); ++i) {
        // Most pixels are opaque or see-through, and the blend gives exactly these for them.
        uint32_t above = top.pixels[i], below = bottom.pixels[i];
        if (above >> 24 == 0xFF) {
            out.pixels[i] = above;
            continue;
        }
        if (above >> 24 == 0) {
            out.pixels[i] = below >> 24 ? below : 0;
            continue;
        }
        Argb t = Unpack(above), b = Unpack(below);
        unsigned alpha = t.a + b.a * (255u - t.a) / 255u;
        out.pixels[i] = Pack({uint8_t(alpha), Blend(t.r, t.a, b.r, b.a, alpha),
                              Blend(t.g, t.a, b.g, b.a, alpha), Blend(t.b, t.a, b.b, b.a, alpha)});
    }
    return out;
}

Picture OnPanel(const Picture& picture, uint32_t panel) {
    return Over(picture, Picture(picture.width, picture.height, panel | 0xFF000000u));
}
