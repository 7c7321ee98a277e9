// A finished picture: 32-bit pixels, top row first, each 0xAARRGGBB with straight (not
// premultiplied) alpha. Alpha 0 is see-through: what the panel beneath would show there.
#pragma once

#include <cstdint>
#include <vector>

struct Argb {
    uint8_t a, r, g, b;
    bool operator==(const Argb&) const = default;
};

constexpr Argb Unpack(uint32_t argb) {
    return {uint8_t(argb >> 24), uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb)};
}
constexpr uint32_t Pack(Argb c) {
    return uint32_t(c.a) << 24 | uint32_t(c.r) << 16 | uint32_t(c.g) << 8 | c.b;
}
// A record colour 0x00BBGGRR as an opaque pixel.
constexpr uint32_t OpaqueFromColorRef(uint32_t bbggrr) {
    return 0xFF000000u | (bbggrr & 0xFF) << 16 | (bbggrr & 0xFF00) | (bbggrr >> 16 & 0xFF);
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // width * height, row by row from the top

    Picture() = default;
    Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}

    bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t at(int x, int y) const { return pixels[size_t(y) * width + x]; }
    uint32_t& at(int x, int y) { return pixels[size_t(y) * width + x]; }
    Argb argb(int x, int y) const { return Unpack(at(x, y)); }
};

// `top` laid over `bottom` (same size) with ordinary alpha blending.
Picture Over(const Picture& top, const Picture& bottom);
// The picture laid over an opaque panel of colour `panel` (0xAARRGGBB, alpha ignored).
Picture OnPanel(const Picture& picture, uint32_t panel);
// `top` laid over `bottom` with its top-left corner at (x, y), blended as Over blends, so that a
// gauge laid on a panel of one colour is, pixel for pixel, OnPanel of it; what falls outside
// `bottom` is cut off.
void LayOver(const Picture& top, Picture& bottom, int x, int y);
