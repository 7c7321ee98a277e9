// A whole gauge picture resampled to another size, as a panel line with a width asks: the gauge is
// drawn at its bitmaps' own size and its picture scaled as one, by Anti-Grain Geometry's bilinear
// image filter, on premultiplied pixels so that see-through parts do not darken the edges. A
// picture shrunk to less than half is first halved (each pixel the mean of four) until it is not,
// so that every source pixel still counts, as a mipmap does.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing_picture.h"

// `picture` (straight alpha) at `width` x `height`, straight alpha.
Picture ScaledPicture(const Picture& picture, int width, int height);

// Premultiplied pixels at half the size (rounded up), each the mean of the two-by-two block it
// covers; `width` and `height` become the new size.
std::vector<uint32_t> HalvedPremultiplied(const std::vector<uint32_t>& pixels, int& width, int& height);
