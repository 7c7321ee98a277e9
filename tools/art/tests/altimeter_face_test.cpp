// The altimeter face (resource 4096): palette, key colour, bezel and dial, the two readout
// windows under the host's text boxes, 100 ticks, ten numerals and three labels, all crisp.
#include <gtest/gtest.h>

#include <set>

#include "committed_art.h"

namespace art::test {
namespace {

// These are palette entries, not grey levels: entry 28 holds black and entry 64 holds grey 24, so
// two entries look black and only the index tells bezel from key.
constexpr int kKey = 0, kBezel = 28, kDial = 64, kEdge = 128, kWhite = 255;
constexpr double kCx = 154, kCy = 154;

const IndexedBitmap& face() { return committed("altimeter/art/face.bmp").bitmap; }

double radius(int x, int y) { return std::hypot(x - kCx, y - kCy); }

struct Window {
  const char* name;
  int x0, y0, x1, y1;  // key-colour interior, inclusive; the grey edge is column x1+1, row y1+1
};
constexpr Window kWindows[] = {{"altitude", 84, 88, 219, 128}, {"pressure", 104, 176, 200, 213}};

// Counts the grey edge as part of the window, so the altitude window covers x 84 to 220 and y 88
// to 129, one more column and row than its key interior.
bool in_window(int x, int y) {
  for (const Window& w : kWindows)
    if (x >= w.x0 && x <= w.x1 + 1 && y >= w.y0 && y <= w.y1 + 1) return true;
  return false;
}

// Directions here are clockwise from 12 o'clock; polar_pixel counts from +x.
Pixel dial_pixel(double r, double degrees_from_noon) {
  // Noon (0) becomes -90, which points up because y grows downwards; 3 o'clock (90) becomes 0.
  return polar_pixel(kCx, kCy, r, degrees_from_noon - 90.0);
}

TEST(AltimeterFace, PaletteIsAGreyRampWithEntry28BlackAndEntry64Dark) {
  const Palette& palette = face().palette;
  for (int i = 0; i < 256; ++i) {
    const auto v = static_cast<std::uint8_t>(i == 28 ? 0 : i == 64 ? 24 : i);
    EXPECT_EQ(palette[i], (Rgb{v, v, v})) << "entry " << i << ": expected " << rgb_text({v, v, v})
                                          << ", got " << rgb_text(palette[i]);
  }
}

// Comparing whole sets fails on a stray entry as well as on one that is never used.
TEST(AltimeterFace, UsesExactlyTheFiveFaceEntries) {
  std::set<int> used(face().pixels.begin(), face().pixels.end());
  EXPECT_EQ(used, (std::set<int>{kKey, kBezel, kDial, kEdge, kWhite}));
}

// Pixels from radius 152 up to 153 are left unchecked, since the rim falls there and either entry
// may win the rounding.
TEST(AltimeterFace, KeyColourOutsideTheBezelAndNowhereElseButTheWindows) {
  for (int y = 0; y < face().height; ++y) {
    for (int x = 0; x < face().width; ++x) {
      const int entry = face().at(x, y);
      if (radius(x, y) >= 153.0) {
        EXPECT_EQ(entry, kKey) << "outside the bezel at " << at_text(x, y);
      } else if (radius(x, y) < 152.0 && entry == kKey) {
        EXPECT_TRUE(in_window(x, y)) << "key colour on the face at " << at_text(x, y);
      }
    }
  }
}

TEST(AltimeterFace, BezelRingAndDialDiscAreCentredOnThePivotPoint) {
  struct Disc {
    const char* name;
    std::function<bool(int, int)> inside;
    double radius;
  };
  // Window pixels count as bezel-disc pixels although they hold the key entry, so the first test
  // describes the whole disc without holes. A radius of 152 about 154 puts the outermost columns
  // at 2 and 306, whose midpoint is 154 again.
  const Disc discs[] = {
      {"bezel (everything but the key)",
       [](int x, int y) { return face().at(x, y) != kKey || in_window(x, y); }, 152},
      {"dial (inside the bezel)",
       [](int x, int y) { return face().at(x, y) != kKey && face().at(x, y) != kBezel; }, 139},
  };
  for (const Disc& d : discs) {
    const PixelBox box = bounding_box(face(), {0, 0, 307, 307}, d.inside);
    EXPECT_NEAR(box.centre_x(), kCx, 1.0) << d.name << ": " << box.text();
    EXPECT_NEAR(box.centre_y(), kCy, 1.0) << d.name << ": " << box.text();
    EXPECT_NEAR(box.width() / 2.0, d.radius, 1.5) << d.name << ": " << box.text();
    EXPECT_NEAR(box.height() / 2.0, d.radius, 1.5) << d.name << ": " << box.text();
  }
  // Between the two the ring is solid bezel colour, and only there.
  for (int y = 0; y < face().height; ++y) {
    for (int x = 0; x < face().width; ++x) {
      const double r = radius(x, y);
      // The solid band stops short of both nominal radii, 139 and 152, to keep clear of rounded
      // edge pixels. The checks below allow bezel colour from 138 outwards but no white from 139.
      if (r >= 141 && r <= 151) {
        EXPECT_EQ(face().at(x, y), kBezel) << "bezel ring at " << at_text(x, y) << ", r " << r;
      }
      if (face().at(x, y) == kBezel) {
        EXPECT_GE(r, 138.0) << "bezel colour inside the dial at " << at_text(x, y);
      }
      if (face().at(x, y) == kWhite) {
        EXPECT_LT(r, 139.0) << "a mark outside the dial at " << at_text(x, y);
      }
    }
  }
}

TEST(AltimeterFace, WindowsHaveKeyInteriorsAndAGreyRightAndBottomEdge) {
  for (const Window& w : kWindows) {
    // The scan runs one pixel past the window and its edge on each side, so the surrounding dial
    // is checked too. White is accepted there because a mark may touch the window.
    for (int y = w.y0 - 1; y <= w.y1 + 2; ++y) {
      for (int x = w.x0 - 1; x <= w.x1 + 2; ++x) {
        const bool interior = x >= w.x0 && x <= w.x1 && y >= w.y0 && y <= w.y1;
        // Taking the interior out of the enlarged rectangle leaves an L: the right column, the
        // bottom row and the corner they share. The top and left sides have no edge.
        const bool edge = !interior && x >= w.x0 && x <= w.x1 + 1 && y >= w.y0 && y <= w.y1 + 1;
        const int entry = face().at(x, y);
        if (interior) {
          EXPECT_EQ(entry, kKey) << w.name << " window interior at " << at_text(x, y);
        } else if (edge) {
          EXPECT_EQ(entry, kEdge) << w.name << " window edge at " << at_text(x, y);
        } else {
          EXPECT_TRUE(entry == kDial || entry == kWhite)
              << w.name << " window: expected dial just outside it at " << at_text(x, y)
              << ", got entry " << entry;
        }
      }
    }
  }
  int edge_pixels = 0;
  for (std::uint8_t entry : face().pixels) edge_pixels += entry == kEdge;
  int expected = 0;
  // The bottom row is counted with the shared corner, the right column without it. Altitude gives
  // 137 + 41 = 178 and pressure 98 + 38 = 136, so 314 grey pixels are expected on the whole face.
  for (const Window& w : kWindows) expected += (w.x1 - w.x0 + 2) + (w.y1 - w.y0 + 1);
  EXPECT_EQ(edge_pixels, expected) << "grey pixels anywhere but the window edges";
}

struct LabelCase {
  const char* text;
  PixelBox span;
};
constexpr LabelCase kLabels[] = {
    {"KM", {112, 72, 135, 83}}, {"ALT", {96, 144, 126, 155}}, {"MB", {74, 191, 96, 202}}};

// Keeps label ink out of the numeral measurements, where a search box can reach into a label's
// span.
bool in_label(int x, int y) {
  for (const LabelCase& label : kLabels)
    if (x >= label.span.x0 && x <= label.span.x1 && y >= label.span.y0 && y <= label.span.y1)
      return true;
  return false;
}

struct TickKind {
  const char* name;
  int every;     // ticks whose index is a multiple of this (and of no larger kind)
  double inner;  // the tick starts about here ...
  int min_width, max_width;
};
// All ticks end about 134 px out.
constexpr TickKind kTickKinds[] = {
    {"major", 10, 112, 2, 4}, {"half", 5, 116, 2, 4}, {"minor", 1, 121, 1, 3}};

const TickKind& kind_of(int index) {
  // Multiples of 10 must be tested first, as they are multiples of 5 as well: 20 is major, 15 is
  // half, 7 is minor.
  return index % 10 == 0 ? kTickKinds[0] : index % 5 == 0 ? kTickKinds[1] : kTickKinds[2];
}

TEST(AltimeterFace, HundredTicksEvery3Point6DegreesFromNoonWithTheirLengthsAndWidths) {
  for (int i = 0; i < 100; ++i) {
    const TickKind& kind = kind_of(i);
    const double angle = i * 3.6;
    // Half-pixel steps keep the walk from skipping a pixel. It starts 1.5 px inside the tick and
    // stops 1 px before its nominal end, so rounded ends do not matter: a major tick is checked
    // from 113.5 to 133.
    for (double r = kind.inner + 1.5; r <= 133; r += 0.5) {
      const Pixel p = dial_pixel(r, angle);
      EXPECT_EQ(face().at(p.x, p.y), kWhite)
          << kind.name << " tick " << i << " at r " << r << ", " << at_text(p.x, p.y);
    }
    for (const double r : {kind.inner - 2.0, 136.0}) {
      const Pixel p = dial_pixel(r, angle);
      EXPECT_EQ(face().at(p.x, p.y), kDial)
          << kind.name << " tick " << i << ": dial expected beyond its end, r " << r;
    }
    // Halfway to the next tick is bare dial.
    for (double r = 123; r <= 133; r += 1.0) {
      const Pixel p = dial_pixel(r, angle + 1.8);
      EXPECT_EQ(face().at(p.x, p.y), kDial)
          << "between ticks " << i << " and " << i + 1 << " at r " << r;
    }
    // Width across the tick, 128 px out.
    int width = 0;
    // Samples nine points at right angles to the tick. Neighbouring ticks are about 8 px apart at
    // this radius (128 * 3.6 degrees in radians), so 4 px to either side does not reach the next
    // one.
    for (double t = -4; t <= 4; t += 1.0) {
      const double a = angle * kDegrees;
      const int x = static_cast<int>(std::lround(kCx + 128 * std::sin(a) + t * std::cos(a)));
      const int y = static_cast<int>(std::lround(kCy - 128 * std::cos(a) + t * std::sin(a)));
      width += face().at(x, y) == kWhite;
    }
    EXPECT_GE(width, kind.min_width) << kind.name << " tick " << i;
    EXPECT_LE(width, kind.max_width) << kind.name << " tick " << i;
  }
}

TEST(AltimeterFace, ACircleThroughTheTicksCrossesExactlyHundredOfThem) {
  int runs = 0;
  bool previous = false;
  // 7200 steps of 0.05 degrees make one full turn, each about 0.11 px long at radius 130, too
  // short to jump over a tick. Only changes from dial to white are counted; a start inside a tick
  // would count that tick twice, once at each end of the turn.
  for (int step = 0; step <= 7200; ++step) {
    const Pixel p = dial_pixel(130, step * 0.05 + 0.9);  // start between two ticks
    const bool white = face().at(p.x, p.y) == kWhite;
    runs += white && !previous;
    previous = white;
  }
  EXPECT_EQ(runs, 100);
}

TEST(AltimeterFace, NumeralsStandAt36DegreeStepsAbout97PxOut) {
  for (int digit = 0; digit <= 9; ++digit) {
    const double a = digit * 36 * kDegrees;
    const double cx = kCx + 97 * std::sin(a), cy = kCy - 97 * std::cos(a);
    const PixelBox search{int(cx) - 14, int(cy) - 14, int(cx) + 15, int(cy) + 15};
    // The radius limit of 110 shuts out the ticks, the longest of which start at about 112. The
    // label test matters for digit 7: its box covers x 47 to 76 and y 169 to 198, which overlaps
    // the MB label from x 74 and y 191.
    const PixelBox ink = bounding_box(face(), search, [](int x, int y) {
      return face().at(x, y) == kWhite && radius(x, y) < 110 && !in_label(x, y);
    });
    SCOPED_TRACE("numeral " + std::to_string(digit) + ": ink " + ink.text());
    EXPECT_NEAR(ink.centre_x(), cx, 1.5);
    EXPECT_NEAR(ink.centre_y(), cy, 1.5);
    EXPECT_GE(ink.height(), 22);
    EXPECT_LE(ink.height(), 24);
    EXPECT_GE(ink.width(), 6);
    EXPECT_LE(ink.width(), 20);
  }
}

TEST(AltimeterFace, LabelsFillTheirPlaces) {
  for (const LabelCase& label : kLabels) {
    const PixelBox s = label.span;
    // Nothing else white within three pixels of the label, and the label reaches every side.
    const PixelBox around{s.x0 - 3, s.y0 - 3, s.x1 + 3, s.y1 + 3};
    const PixelBox ink =
        bounding_box(face(), around, [](int x, int y) { return face().at(x, y) == kWhite; });
    EXPECT_EQ(ink.text(), s.text()) << label.text;
  }
}

TEST(AltimeterFace, NoLonePixels) {
  // Every pixel of the dial shares its entry with at least one of its eight neighbours: no
  // specks of white on the dial, no pin holes in the marks.
  for (int y = 1; y < face().height - 1; ++y) {
    // Leaving out the outermost rows and columns keeps all eight neighbours inside the bitmap.
    for (int x = 1; x < face().width - 1; ++x) {
      // Stops short of the dial's rim at about 139, so only the dial is judged, windows included.
      if (radius(x, y) >= 138) continue;
      int same = 0;
      // The centre is skipped, since it equals itself and would make every pixel pass.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          same += (dx || dy) && face().at(x + dx, y + dy) == face().at(x, y);
      EXPECT_GT(same, 0) << "lone pixel of entry " << int(face().at(x, y)) << " at "
                         << at_text(x, y);
    }
  }
}

}  // namespace
}  // namespace art::test
