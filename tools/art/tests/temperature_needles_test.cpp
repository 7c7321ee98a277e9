// The temperature gauge's needles: the main needle (resource 8192), a dark counterweight and a
// white pointer whose point is on the middle row, and the second needle (12288), entirely key
// colour. Both carry the needle palette.
#include <gtest/gtest.h>

#include "committed_art.h"

namespace art::test {
namespace {

constexpr Rgb kCounterweight{16, 0, 8}, kPointer{255, 255, 255}, kBlack{0, 0, 0};

const IndexedBitmap& main_needle() { return committed("temperature/art/main_needle.bmp").bitmap; }
const IndexedBitmap& second_needle() {
  return committed("temperature/art/second_needle.bmp").bitmap;
}

TEST(TemperatureNeedles, ShareAPaletteFromPureBlackToWhite) {
  const Palette& palette = main_needle().palette;
  EXPECT_TRUE(palette == second_needle().palette) << "the needles carry different palettes";
  EXPECT_EQ(palette[0], kBlack) << rgb_text(palette[0]);
  EXPECT_EQ(palette[255], kPointer) << rgb_text(palette[255]);
  for (int i = 1; i < 256; ++i)
    EXPECT_FALSE(palette[i] == kBlack) << "entry " << i << " is pure black too";
  // Dark to light, roughly: each quarter of the palette brighter on average than the one before.
  double previous = -1;
  for (int quarter = 0; quarter < 4; ++quarter) {
    double sum = 0;
    for (int i = 64 * quarter; i < 64 * (quarter + 1); ++i) sum += luma(palette[i]);
    EXPECT_GT(sum / 64, previous) << "quarter " << quarter;
    previous = sum / 64;
  }
}

TEST(TemperatureNeedles, MainNeedleIsCounterweightThenPointerToAPointOnTheMiddleRow) {
  ASSERT_EQ(main_needle().width, 160);
  ASSERT_EQ(main_needle().height, 17);
  // Where each row's pointer ends: the tip on row 8, about two columns less per row outwards.
  struct RowEnd {
    int row, min_end, max_end;
  };
  const RowEnd named[] = {{8, 159, 159}, {0, 142, 142}, {16, 143, 143}};
  auto row_end = [](int y) {
    int end = 159;
    while (end >= 0 && main_needle().palette[main_needle().at(end, y)] == kBlack) --end;
    return end;
  };
  for (const RowEnd& r : named) {
    EXPECT_GE(row_end(r.row), r.min_end) << "row " << r.row;
    EXPECT_LE(row_end(r.row), r.max_end) << "row " << r.row;
  }
  for (int y = 0; y < 17; ++y) {
    const int end = row_end(y);
    if (y != 8) {
      const int nearer = row_end(y < 8 ? y + 1 : y - 1);
      EXPECT_GE(nearer - end, 1) << "row " << y << " ends at " << end
                                 << ", the row nearer the middle at " << nearer;
      EXPECT_LE(nearer - end, 3) << "row " << y << " ends at " << end
                                 << ", the row nearer the middle at " << nearer;
    }
    for (int x = 0; x < 160; ++x) {
      const Rgb c = main_needle().palette[main_needle().at(x, y)];
      const Rgb expected = x <= 40 ? kCounterweight : x <= end ? kPointer : kBlack;
      EXPECT_EQ(c, expected) << at_text(x, y) << ": expected " << rgb_text(expected) << ", got "
                             << rgb_text(c);
      if (c == kBlack) {
        EXPECT_EQ(main_needle().at(x, y), 0) << "black other than entry 0 at " << at_text(x, y);
      }
    }
  }
  EXPECT_EQ(main_needle().palette[main_needle().at(26, 7)], kCounterweight) << "pivot (26, 7)";
}

TEST(TemperatureNeedles, SecondNeedleIsAllKeyColour) {
  ASSERT_EQ(second_needle().width, 11);
  ASSERT_EQ(second_needle().height, 56);
  for (int y = 0; y < 56; ++y)
    for (int x = 0; x < 11; ++x) EXPECT_EQ(second_needle().at(x, y), 0) << at_text(x, y);
}

}  // namespace
}  // namespace art::test
