// Access to the committed gauge bitmaps and a few measuring helpers for the art tests.
#pragma once

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "bmp_reader.h"

namespace art::test {

// The bitmap at `relative` (for example "altimeter/art/face.bmp") under the source tree, read
// once. A file that cannot be read fails the calling test with the reader's message.
const BmpFile& committed(const std::string& relative);

inline double luma(const Rgb& c) { return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue; }

inline std::string rgb_text(const Rgb& c) {
  return "(" + std::to_string(c.red) + ", " + std::to_string(c.green) + ", " +
         std::to_string(c.blue) + ")";
}

inline std::string at_text(int x, int y) {
  return "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
}

constexpr double kDegrees = std::numbers::pi / 180.0;

// The pixel whose middle is nearest the point at `radius` from (cx, cy) in the direction
// `degrees` clockwise on screen from +x.
struct Pixel {
  int x, y;
};
inline Pixel polar_pixel(double cx, double cy, double radius, double degrees) {
  return {static_cast<int>(std::lround(cx + radius * std::cos(degrees * kDegrees))),
          static_cast<int>(std::lround(cy + radius * std::sin(degrees * kDegrees)))};
}

struct PixelBox {
  int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty while x1 < x0
  bool empty() const { return x1 < x0; }
  void add(int x, int y) {
    if (empty()) {
      *this = {x, y, x, y};
      return;
    }
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  int width() const { return x1 - x0 + 1; }
  int height() const { return y1 - y0 + 1; }
  double centre_x() const { return (x0 + x1) / 2.0; }
  double centre_y() const { return (y0 + y1) / 2.0; }
  std::string text() const {
    return empty() ? "nothing"
                   : "x " + std::to_string(x0) + "-" + std::to_string(x1) + ", y " +
                         std::to_string(y0) + "-" + std::to_string(y1);
  }
};

// The bounding box of the pixels in the inclusive search span for which `selected` holds.
PixelBox bounding_box(const IndexedBitmap& bitmap, PixelBox search,
                      const std::function<bool(int x, int y)>& selected);

}  // namespace art::test
