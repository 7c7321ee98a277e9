// An 8-bit palettised picture in memory: the form every gauge bitmap takes before it is written.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace art {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

constexpr Rgb kKeyBlack{0, 0, 0};  // the colour the host leaves see-through

using Palette = std::array<Rgb, 256>;

struct IndexedBitmap {
  int width = 0;
  int height = 0;
  Palette palette{};
  std::vector<std::uint8_t> pixels;  // palette indices, row by row from the top

  IndexedBitmap(int w, int h, std::uint8_t fill = 0)
      : width(w), height(h), pixels(static_cast<std::size_t>(w) * h, fill) {}

  std::uint8_t& at(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint8_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height; }
};

}  // namespace art
