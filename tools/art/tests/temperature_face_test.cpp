// The temperature face (resource 4096): a 297 px disc in two tones with ten smoothed white ticks,
// four numerals and a legend; pure black, the key colour, only outside the disc.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "committed_art.h"

namespace art::test {
namespace {

// The middle of the disc, whose box is checked below: (69 + 365) / 2 = 217 and (63 + 359) / 2 =
// 211.
constexpr double kCx = 217, kCy = 211;
constexpr Rgb kCharcoal{33, 36, 33}, kSlate{65, 74, 98}, kWhite{254, 254, 254};

const IndexedBitmap& face() { return committed("temperature/art/face.bmp").bitmap; }
Rgb colour(int x, int y) { return face().palette[face().at(x, y)]; }
double radius(int x, int y) { return std::hypot(x - kCx, y - kCy); }
// Brighter than halfway between the dial and white: the body of a mark.
bool marked(int x, int y) { return luma(colour(x, y)) > 160; }
// Straight-line distance in RGB. Charcoal and slate are about 82 apart, so a tolerance of 12
// around one cannot reach the other.
double distance(const Rgb& a, const Rgb& b) {
  return std::hypot(a.red - b.red, a.green - b.green, a.blue - b.blue);
}

TEST(TemperatureFace, PaletteRunsFromPureBlackToNearWhiteAndIsAllInUse) {
  const Palette& palette = face().palette;
  EXPECT_EQ(palette[0], (Rgb{0, 0, 0})) << rgb_text(palette[0]);
  EXPECT_EQ(palette[255], kWhite) << rgb_text(palette[255]);
  // Entry 0 has to be the only black, so that a black pixel on the face can mean nothing but key
  // colour.
  for (int i = 1; i < 256; ++i)
    EXPECT_FALSE(palette[i] == (Rgb{0, 0, 0})) << "entry " << i << " is pure black too";
  std::set<int> used(face().pixels.begin(), face().pixels.end());
  for (int i = 0; i < 256; ++i) EXPECT_TRUE(used.contains(i)) << "entry " << i << " unused";
}

TEST(TemperatureFace, PureBlackOutsideTheDiscOnly) {
  for (int y = 0; y < face().height; ++y) {
    for (int x = 0; x < face().width; ++x) {
      const double r = radius(x, y);
      // The disc is 297 px across, a radius of 148.5. Pixels between 148 and 150 lie on the rim
      // and may be either.
      if (r <= 148) {
        EXPECT_NE(face().at(x, y), 0) << "key colour in the disc at " << at_text(x, y);
      } else if (r > 150) {
        EXPECT_EQ(face().at(x, y), 0) << "not key colour outside the disc at " << at_text(x, y);
      }
    }
  }
  const PixelBox disc =
      bounding_box(face(), {0, 0, 424, 419}, [](int x, int y) { return face().at(x, y) != 0; });
  EXPECT_EQ(disc.text(), (PixelBox{69, 63, 365, 359}.text()));
}

TEST(TemperatureFace, CharcoalAboveTheRaggedLineAndSlateBelowIt) {
  // Points a few pixels either side of the line from the left rim (75, 247) to the upper-right
  // rim (300, 89), near both ends and in the middle, clear of the marks.
  struct Sample {
    const char* where;
    int x, y;
    bool charcoal;
  };
  const Sample samples[] = {
      {"above the line's left end", 84, 226, true},
      {"below the line's left end", 90, 250, false},
      {"above the line, a third along", 144, 186, true},
      {"below the line, a third along", 156, 203, false},
      {"above the line's right end", 282, 88, true},
      {"below the line's right end", 292, 108, false},
      {"upper left of the dial", 120, 120, true},
      {"dial centre", 217, 211, false},
      {"bottom of the dial", 217, 345, false},
      {"right of the dial", 350, 200, false},
  };
  for (const Sample& s : samples) {
    const Rgb c = colour(s.x, s.y);
    // Charcoal is speckled and gets a tolerance; slate is flat and must match exactly.
    if (s.charcoal) {
      EXPECT_LT(distance(c, kCharcoal), 12)
          << s.where << " " << at_text(s.x, s.y) << ": got " << rgb_text(c);
    } else {
      EXPECT_EQ(c, kSlate) << s.where << " " << at_text(s.x, s.y) << ": got " << rgb_text(c);
    }
  }
}

TEST(TemperatureFace, CharcoalIsFinelySpeckledAndCoversAboutAThird) {
  std::map<std::tuple<int, int, int>, int> charcoal_colours;
  int disc = 0, charcoal = 0;
  for (int y = 0; y < face().height; ++y) {
    for (int x = 0; x < face().width; ++x) {
      if (face().at(x, y) == 0) continue;
      // Counts everything that is not key colour, marks included, so the share below is of the
      // whole disc and not of the unmarked dial.
      ++disc;
      const Rgb c = colour(x, y);
      if (distance(c, kCharcoal) < 12) {
        ++charcoal;
        ++charcoal_colours[{c.red, c.green, c.blue}];
      }
    }
  }
  const double share = double(charcoal) / disc;
  EXPECT_GT(share, 0.25) << "charcoal share of the disc";
  EXPECT_LT(share, 0.35) << "charcoal share of the disc";
  // A missing key is inserted with a count of 0, which then fails the next check.
  const int plain = charcoal_colours[{33, 36, 33}];
  EXPECT_GT(plain, charcoal / 3) << "plain charcoal (33, 36, 33) should be the main colour";
  for (const auto& [c, count] : charcoal_colours)
    EXPECT_LE(count, plain) << "a speckle shade more common than the plain charcoal";
  EXPECT_GE(charcoal_colours.size(), 20u) << "charcoal shades: the speckle";
}

// Clockwise on screen from +x, so tick 0 is at the lower left. Tick 9 comes to 150 + 243 = 393,
// which is 33 degrees.
double tick_degrees(int tick) { return 150.0 + 27.0 * tick; }

TEST(TemperatureFace, TenRadialTicks27DegreesApartFrom150DegreesTo33Degrees) {
  for (int tick = 0; tick < 10; ++tick) {
    const double a = tick_degrees(tick);
    SCOPED_TRACE("tick " + std::to_string(tick) + " at " + std::to_string(a) + " degrees");
    // Half-pixel steps leave no gap along the tick, and 0.5 is exact in binary, so the end value
    // 142.5 is sampled too.
    for (double r = 119.5; r <= 142.5; r += 0.5) {
      const Pixel p = polar_pixel(kCx, kCy, r, a);
      EXPECT_TRUE(marked(p.x, p.y))
          << "r " << r << " " << at_text(p.x, p.y) << ": " << rgb_text(colour(p.x, p.y));
    }
    // With the loop above, this confines the inner end to between 116 and 119.5 and the outer end
    // to between 142.5 and 146.5. Both probes are still inside the disc.
    for (const double r : {116.0, 146.5}) {
      const Pixel p = polar_pixel(kCx, kCy, r, a);
      EXPECT_FALSE(marked(p.x, p.y)) << "beyond the tick's end, r " << r;
    }
    // Across the tick, 131 px out: 2 to 4 px of mark.
    int width = 0;
    for (double t = -5; t <= 5; t += 1.0) {
      const double rad = a * kDegrees;
      // Steps t pixels at right angles to the radius, along (-sin, cos), from the point 131 px
      // out.
      const int x = static_cast<int>(std::lround(kCx + 131 * std::cos(rad) - t * std::sin(rad)));
      const int y = static_cast<int>(std::lround(kCy + 131 * std::sin(rad) + t * std::cos(rad)));
      width += marked(x, y);
    }
    EXPECT_GE(width, 2);
    EXPECT_LE(width, 4);
    // Smoothed sides: pixels at the tick's edges, between the dial and white.
    int smoothed = 0;
    const double ux = std::cos(a * kDegrees), uy = std::sin(a * kDegrees);
    for (int y = 0; y < face().height; ++y) {
      for (int x = 0; x < face().width; ++x) {
        // Turns the pixel's offset from the centre into the tick's own axes: the distance out
        // along it, and the distance to either side of its middle line.
        const double along = (x - kCx) * ux + (y - kCy) * uy;
        const double across = std::abs(-(x - kCx) * uy + (y - kCy) * ux);
        // Stays within 119.5 to 142.5, the part known to be marked, so softened pixels at the
        // tick's ends do not count as smoothed sides.
        if (along < 122 || along > 140 || across > 2.5) continue;
        const double l = luma(colour(x, y));
        // Slate has a luma of about 74 and white 254, so this takes values between about 94 and
        // 234. Charcoal is darker than slate and falls below the range as well.
        smoothed += l > luma(kSlate) + 20 && l < luma(kWhite) - 20;
      }
    }
    EXPECT_GE(smoothed, 10) << "pixels of intermediate colour along the tick's sides";
    // Six degrees at 131 px is nearly 14 px to the side, well clear of a tick at most 4 px wide.
    for (const double side : {-6.0, 6.0}) {
      const Pixel p = polar_pixel(kCx, kCy, 131, a + side);
      EXPECT_FALSE(marked(p.x, p.y)) << side << " degrees aside";
    }
  }
}

TEST(TemperatureFace, ACircleThroughTheTicksCrossesExactlyTen) {
  int runs = 0;
  bool previous = false;
  // A tenth of a degree at 131 px is about 0.23 px, so the walk cannot step over a tick. Starting
  // inside one would count it twice, at the start and again at the end of the turn.
  for (int step = 0; step <= 3600; ++step) {
    const Pixel p =
        polar_pixel(kCx, kCy, 131, 90.0 + step * 0.1);  // start at the bottom, between ticks
    const bool m = marked(p.x, p.y);
    // Counts only the change from unmarked to marked, so a tick several samples wide adds one.
    runs += m && !previous;
    previous = m;
  }
  EXPECT_EQ(runs, 10);
}

TEST(TemperatureFace, NumeralsAndLegendStandInTheirPlaces) {
  struct Mark {
    const char* name;
    double cx, cy;
    int width, height;
    PixelBox search;
  };
  // Each search box leaves a few pixels around the expected ink, so a shifted or oversized mark
  // still shows. Numeral 0 should span columns 128 to 158 and is sought in 121 to 165.
  const Mark marks[] = {
      {"numeral 0", 143, 266, 31, 49, {121, 236, 165, 296}},
      {"numeral 3", 167, 142, 31, 49, {145, 112, 189, 172}},
      {"numeral 6", 268, 140, 31, 49, {246, 110, 290, 170}},
      {"numeral 9", 291, 264, 31, 49, {269, 234, 313, 294}},
      {"legend x 100 \u00b0C", 216, 308.5, 115, 22, {150, 294, 282, 328}},
  };
  for (const Mark& m : marks) {
    const PixelBox ink = bounding_box(face(), m.search, marked);
    SCOPED_TRACE(std::string(m.name) + ": ink " + ink.text());
    EXPECT_NEAR(ink.centre_x(), m.cx, 1.5);
    EXPECT_NEAR(ink.centre_y(), m.cy, 1.5);
    EXPECT_NEAR(ink.width(), m.width, 2.0);
    EXPECT_NEAR(ink.height(), m.height, 2.0);
  }
}

TEST(TemperatureFace, NoHubMarkAtTheNeedleCentre) {
  // Ten pixels each way from (212, 210), which also takes in the disc's own middle at (217, 211).
  const PixelBox ink = bounding_box(face(), {202, 200, 222, 220}, marked);
  EXPECT_TRUE(ink.empty()) << "mark near (212, 210): " << ink.text();
}

}  // namespace
}  // namespace art::test
