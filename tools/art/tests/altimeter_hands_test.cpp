// The altimeter's hands (resources 8192 and 12288): their shared palette, and each hand lying
// along the middle row pointing right, with the pivot (12, 12) in its hub.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "committed_art.h"

namespace art::test {
namespace {

// The boxes are inclusive and listed as x0, y0, x1, y1, in bitmap columns and rows with row 0 at
// the top.
struct HandCase {
  const char* name;
  const char* path;
  int width;
  PixelBox drawn;  // extents of every pixel that is not entry 0
  PixelBox hub;    // extents of the hub colours
  std::set<int> hub_greys;
  // The middle can fall between pixels: a hole covering columns 3 to 6 has its middle at (3 + 6) /
  // 2 = 4.5.
  double hole_x, hole_y;  // middle of the black hole in the hub
  int hole_across;
  std::set<int> blade_greys;
  int edge_grey;    // the line along the blade's top and bottom edges
  int taper_start;  // the blade is parallel-sided up to about here
};

const HandCase kHands[] = {
    {.name = "short",
     .path = "altimeter/art/short_hand.bmp",
     .width = 94,
     .drawn = {1, 4, 93, 19},
     .hub = {1, 4, 15, 19},
     .hub_greys = {130},
     .hole_x = 4.5,
     .hole_y = 11.5,
     .hole_across = 4,
     .blade_greys = {235, 178},
     .edge_grey = 178,
     .taper_start = 82},
    {.name = "long",
     .path = "altimeter/art/long_hand.bmp",
     .width = 132,
     .drawn = {2, 4, 130, 20},
     .hub = {2, 4, 23, 20},
     .hub_greys = {97, 113},
     .hole_x = 8,
     .hole_y = 12,
     .hole_across = 7,
     .blade_greys = {235, 195},
     .edge_grey = 195,
     .taper_start = 115},
};

const IndexedBitmap& hand(const HandCase& c) { return committed(c.path).bitmap; }

// Gives -1 for a colour whose channels differ. No grey set holds -1, so a tinted pixel fails the
// set comparisons instead of passing as its red value.
int grey(const HandCase& c, int x, int y) {
  const Rgb colour = hand(c).palette[hand(c).at(x, y)];
  return colour.red == colour.green && colour.green == colour.blue ? colour.red : -1;
}

// Goes by palette index, not colour, so a black pixel from entry 128 would still count as drawn.
// The contains test comes first, which lets callers probe outside the bitmap and get false.
bool drawn(const HandCase& c, int x, int y) {
  return hand(c).contains(x, y) && hand(c).at(x, y) != 0;
}

// Tells hub from blade by grey alone, so a hand's hub_greys and blade_greys must have no value in
// common. drawn runs first because grey does no range check itself.
bool in_hub(const HandCase& c, int x, int y) {
  return drawn(c, x, y) && c.hub_greys.contains(grey(c, x, y));
}

TEST(AltimeterHands, ShareOnePaletteOfGreyRampBlackUpperHalfAndNearBlackLast) {
  const Palette& palette = committed("altimeter/art/short_hand.bmp").bitmap.palette;
  EXPECT_TRUE(palette == committed("altimeter/art/long_hand.bmp").bitmap.palette)
      << "the two hands carry different palettes";
  EXPECT_EQ(palette[0], (Rgb{0, 0, 0})) << rgb_text(palette[0]);
  EXPECT_EQ(palette[31], (Rgb{255, 255, 255})) << rgb_text(palette[31]);
  // Comparing red alone is enough for the rise, since the check above it has established that the
  // three channels are equal.
  for (int i = 1; i < 32; ++i) {
    const Rgb c = palette[i];
    EXPECT_TRUE(c.red == c.green && c.green == c.blue)
        << "entry " << i << " not grey: " << rgb_text(c);
    EXPECT_GT(c.red, palette[i - 1].red) << "entry " << i << ": the ramp must rise";
  }
  for (int i = 128; i < 255; ++i)
    EXPECT_EQ(palette[i], (Rgb{0, 0, 0})) << "entry " << i << ": " << rgb_text(palette[i]);
  EXPECT_EQ(palette[255], (Rgb{1, 1, 1})) << rgb_text(palette[255]);
}

TEST(AltimeterHands, DrawnPixelsSpanTheirPlace) {
  for (const HandCase& c : kHands) {
    SCOPED_TRACE(std::string(c.name) + " hand");
    // A failed ASSERT leaves the whole test, so a wrong size in the short hand also skips the long
    // one.
    ASSERT_EQ(hand(c).width, c.width);
    ASSERT_EQ(hand(c).height, 25);
    const PixelBox box = bounding_box(hand(c), {0, 0, c.width - 1, 24},
                                      [&](int x, int y) { return drawn(c, x, y); });
    EXPECT_EQ(box.text(), c.drawn.text());
  }
}

TEST(AltimeterHands, DrawnPixelsUseOnlyTheHandsGreys) {
  for (const HandCase& c : kHands) {
    SCOPED_TRACE(std::string(c.name) + " hand");
    std::set<int> expected = c.hub_greys;
    expected.insert(c.blade_greys.begin(), c.blade_greys.end());
    std::set<int> got;
    for (int y = 0; y < 25; ++y) {
      for (int x = 0; x < c.width; ++x) {
        if (!drawn(c, x, y)) continue;
        EXPECT_LT(hand(c).at(x, y), 128)
            << "entries 128-254 are black, the host may key them out: " << at_text(x, y);
        got.insert(grey(c, x, y));
      }
    }
    // Equality works both ways: a stray grey fails, and so does an expected one that is never
    // drawn. The short hand must show exactly 130, 178 and 235.
    EXPECT_EQ(got, expected);
  }
}

TEST(AltimeterHands, PivotLiesInTheHubWhichHasAHoleInIt) {
  for (const HandCase& c : kHands) {
    SCOPED_TRACE(std::string(c.name) + " hand");
    EXPECT_TRUE(in_hub(c, 12, 12)) << "pivot (12, 12) has grey " << grey(c, 12, 12);
    // The search covers the whole bitmap, so one hub-coloured pixel out in the blade stretches the
    // box and fails the comparison.
    const PixelBox hub = bounding_box(hand(c), {0, 0, c.width - 1, 24},
                                      [&](int x, int y) { return in_hub(c, x, y); });
    EXPECT_EQ(hub.text(), c.hub.text());
    // The hole: key-colour pixels about its middle, closed in all round by the hub.
    const double search_radius = c.hole_across / 2.0 + 1;
    // The radius is one pixel more than half the hole: 4 / 2.0 + 1 = 3 for the short hand. A hole
    // one column too wide is therefore still caught by the box, while key colour at the hub's
    // outer corners stays out of it.
    const PixelBox hole = bounding_box(hand(c), hub, [&](int x, int y) {
      return !drawn(c, x, y) && std::hypot(x - c.hole_x, y - c.hole_y) < search_radius;
    });
    EXPECT_EQ(hole.width(), c.hole_across) << "hole " << hole.text();
    EXPECT_EQ(hole.height(), c.hole_across) << "hole " << hole.text();
    EXPECT_NEAR(hole.centre_x(), c.hole_x, 0.01) << "hole " << hole.text();
    EXPECT_NEAR(hole.centre_y(), c.hole_y, 0.01) << "hole " << hole.text();
    // Walks the one-pixel ring around the hole's box, corners included. If no hole was found the
    // box is empty and the ring starts at -1, which in_hub answers with false.
    for (int y = hole.y0 - 1; y <= hole.y1 + 1; ++y)
      for (int x = hole.x0 - 1; x <= hole.x1 + 1; ++x)
        if (x < hole.x0 || x > hole.x1 || y < hole.y0 || y > hole.y1) {
          EXPECT_TRUE(in_hub(c, x, y)) << "hole not closed in by the hub at " << at_text(x, y);
        }
  }
}

TEST(AltimeterHands, BladeRunsAlongTheMiddleRowAndTapersToItsPoint) {
  for (const HandCase& c : kHands) {
    SCOPED_TRACE(std::string(c.name) + " hand");
    const int tip = c.drawn.x1;
    auto rows_drawn = [&](int x) {
      int n = 0;
      for (int y = 0; y < 25; ++y) n += drawn(c, x, y) && !in_hub(c, x, y);
      return n;
    };
    // Seeded from the first blade column, so the first pass compares that column with itself.
    int previous = rows_drawn(c.hub.x1 + 1);
    for (int x = c.hub.x1 + 1; x <= tip; ++x) {
      EXPECT_TRUE(drawn(c, x, 12)) << "blade leaves the middle row at column " << x;
      const int rows = rows_drawn(x);
      // The margin of three columns allows for an approximate taper_start. For the short hand,
      // columns 16 to 78 must keep the same number of rows; from 79 on the count may only stay or
      // fall.
      if (x < c.taper_start - 3) {
        EXPECT_EQ(rows, previous) << "blade not parallel-sided at column " << x;
      }
      EXPECT_LE(rows, previous) << "blade widens again at column " << x;
      previous = rows;
    }
    EXPECT_LE(rows_drawn(tip), 2) << "the point";
    // Without this a blade that was thin all along would pass: five columns before the taper it
    // must be at least three rows thicker than at the tip.
    EXPECT_GE(rows_drawn(c.taper_start - 5), rows_drawn(tip) + 3) << "taper";
  }
}

TEST(AltimeterHands, BladeHasItsEdgeLineTopAndBottom) {
  for (const HandCase& c : kHands) {
    SCOPED_TRACE(std::string(c.name) + " hand");
    for (int x = c.hub.x1 + 1; x <= c.drawn.x1; ++x) {
      int top = 0, bottom = 24;
      while (!drawn(c, x, top)) ++top;
      while (!drawn(c, x, bottom)) --bottom;
      EXPECT_EQ(grey(c, x, top), c.edge_grey) << "top edge at column " << x;
      EXPECT_EQ(grey(c, x, bottom), c.edge_grey) << "bottom edge at column " << x;
      // In the taper only the outermost pixels are checked, because near the point there may be no
      // body between the two edge lines.
      if (x >= c.taper_start) continue;
      for (int y = top + 1; y < bottom; ++y)
        EXPECT_EQ(grey(c, x, y), 235) << "blade body at " << at_text(x, y);
    }
  }
}

}  // namespace
}  // namespace art::test
