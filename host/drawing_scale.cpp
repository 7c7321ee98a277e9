/*
 * Halves a premultiplied picture by averaging two-by-two blocks, channel by channel. Premultiplied
 * input matters: a see-through pixel then adds no colour of its own to the mean.
 */
#include "drawing_scale.h"

#include <algorithm>

std::vector<uint32_t> HalvedPremultiplied(const std::vector<uint32_t>& pixels, int& width, int& height) {
    int half_width = (width + 1) / 2, half_height = (height + 1) / 2;
    std::vector<uint32_t> half(size_t(half_width) * half_height);
    for (int y = 0; y < half_height; ++y)
        for (int x = 0; x < half_width; ++x) {
            unsigned sums[4] = {}, count = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // At an odd edge the last column or row is read twice: width 5, x = 2 reads
                    // column 4 both times.
                    int sx = std::min(2 * x + dx, width - 1), sy = std::min(2 * y + dy, height - 1);
                    uint32_t pixel = pixels[size_t(sy) * width + sx];
                    for (int c = 0; c < 4; ++c) sums[c] += pixel >> (8 * c) & 0xFF;
                    ++count;
                }
            uint32_t mean = 0;
            // Rounds to nearest: a sum of 10 gives (10 + 2) / 4 = 3.
            for (int c = 0; c < 4; ++c) mean |= ((sums[c] + count / 2) / count) << (8 * c);
            half[size_t(y) * half_width + x] = mean;
        }
    width = half_width;
    height = half_height;
    return half;
}

