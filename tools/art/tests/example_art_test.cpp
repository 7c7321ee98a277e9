// The example gauges' bitmaps (examples/starter, examples/vsi), where their records and callbacks
// rely on them: key colour exactly outside each round face and in the readout window the text box
// covers, nowhere else on the face; a bright mark at each tick the callback's scale names, dial
// between them; and each needle's pivot inside its hub, pointing right along its middle row.
#include <gtest/gtest.h>

#include <cmath>

#include "committed_art.h"

namespace art::test {
namespace {

struct RoundFace {
  const char* path;
  int size;
  double cx, cy, disc_radius;
  PixelBox window;  // key colour inside; empty for none
};
const RoundFace kFaces[] = {
    {"examples/starter/art/face.bmp", 200, 100, 100, 97.5, {}},
    // The readout's record: position (168, 139), box 66 x 23.
    {"examples/vsi/art/face.bmp", 300, 150, 150, 147.5, {168, 139, 233, 161}},
};

TEST(ExampleFaces, KeyColourOutsideTheDiscAndInTheWindowOnly) {
  for (const RoundFace& row : kFaces) {
    SCOPED_TRACE(row.path);
    const IndexedBitmap& face = committed(row.path).bitmap;
    ASSERT_EQ(face.width, row.size);
    ASSERT_EQ(face.height, row.size);
    int wrong = 0;
    for (int y = 0; y < face.height && wrong < 10; ++y)
      for (int x = 0; x < face.width && wrong < 10; ++x) {
        const bool in_window = !row.window.empty() && x >= row.window.x0 && x <= row.window.x1 &&
                               y >= row.window.y0 && y <= row.window.y1;
        const bool in_disc = std::hypot(x - row.cx, y - row.cy) < row.disc_radius;
        const bool key = face.at(x, y) == 0;
        if (key != (!in_disc || in_window)) {
          ++wrong;
          ADD_FAILURE() << at_text(x, y) << (key ? " is key colour" : " is not key colour");
        }
        if (!key) EXPECT_FALSE(face.palette[face.at(x, y)] == (Rgb{0, 0, 0})) << at_text(x, y);
      }
  }
}

struct Scale {
  const char* path;
  double cx, cy;
  double first_degrees, step_degrees;
  int steps;
  double radius;  // where every tick is marked
};
// The callbacks' scales: the starter's 135 + 27 per 1000 ft, every 500 ft; the VSI's
// 180 + 0.085 per ft/min, every 100 ft/min from -2000 to 2000.
const Scale kScales[] = {
    {"examples/starter/art/face.bmp", 100, 100, 135.0, 13.5, 20, 81.0},
    {"examples/vsi/art/face.bmp", 150, 150, 10.0, 8.5, 40, 126.0},
};

TEST(ExampleFaces, TicksWhereTheCallbacksScalePoints) {
  for (const Scale& row : kScales) {
    SCOPED_TRACE(row.path);
    const IndexedBitmap& face = committed(row.path).bitmap;
    for (int i = 0; i <= row.steps; ++i) {
      const double degrees = row.first_degrees + i * row.step_degrees;
      const Pixel on = polar_pixel(row.cx, row.cy, row.radius, degrees);
      EXPECT_GT(luma(face.palette[face.at(on.x, on.y)]), 160)
          << "no tick at " << degrees << " degrees, " << at_text(on.x, on.y);
      const Pixel between = polar_pixel(row.cx, row.cy, row.radius, degrees + row.step_degrees / 2);
      if (i < row.steps)
        EXPECT_LT(luma(face.palette[face.at(between.x, between.y)]), 60)
            << "a mark between the ticks at " << degrees + row.step_degrees / 2 << " degrees";
    }
  }
}

struct NeedleCase {
  const char* path;
  int width, height, pivot_x, pivot_y;
};
const NeedleCase kNeedles[] = {
    {"examples/starter/art/needle.bmp", 100, 11, 16, 5},
    {"examples/vsi/art/needle.bmp", 140, 15, 24, 7},
};

TEST(ExampleNeedles, PivotInTheHubAndTipOnTheMiddleRow) {
  for (const NeedleCase& row : kNeedles) {
    SCOPED_TRACE(row.path);
    const IndexedBitmap& needle = committed(row.path).bitmap;
    ASSERT_EQ(needle.width, row.width);
    ASSERT_EQ(needle.height, row.height);
    EXPECT_NE(needle.at(row.pivot_x, row.pivot_y), 0) << "the pivot pixel is see-through";
    const PixelBox drawn = bounding_box(needle, {0, 0, row.width - 1, row.height - 1},
                                        [&](int x, int y) { return needle.at(x, y) != 0; });
    EXPECT_EQ(drawn.x1, row.width - 1) << "the tip is the last column: " << drawn.text();
    EXPECT_NE(needle.at(row.width - 1, row.pivot_y), 0) << "the tip is on the middle row";
    for (int y = 0; y < row.height; ++y)
      if (y != row.pivot_y) EXPECT_EQ(needle.at(row.width - 1, y), 0) << "row " << y << " at the tip";
  }
}

}  // namespace
}  // namespace art::test
