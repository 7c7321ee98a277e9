// Shrinking a picture by more than half: the bilinear filter the host scales a gauge's face with
// looks at four source pixels for each target pixel, so a face shrunk further is first halved (each
// pixel the mean of four) until it is not, so that every source pixel still counts, as a mipmap does.
#pragma once

#include <cstdint>
#include <vector>

// Premultiplied pixels at half the size (rounded up), each the mean of the two-by-two block it
// covers; `width` and `height` become the new size.
std::vector<uint32_t> HalvedPremultiplied(const std::vector<uint32_t>& pixels, int& width, int& height);
