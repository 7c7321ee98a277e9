// Where everything sits on the temperature gauge: its face and its two needles. Coordinates are
// pixels of each bitmap, x to the right and y downwards from the top-left pixel; a point (x, y)
// is the middle of pixel (x, y). Angles are degrees clockwise on screen from +x.
#pragma once

#include <string_view>

namespace art::temperature {

// --- Face -------------------------------------------------------------------------------------
constexpr int kFaceWidth = 425;
constexpr int kFaceHeight = 420;
// The dial disc, 297 px across (x 69-365, y 63-359). It is centred 5 px right of and 1 px below
// the main needle's turning point (212, 210).
constexpr double kDiscCentreX = 217.0;
constexpr double kDiscCentreY = 211.0;
constexpr double kDiscRadius = 148.5;

// Two tones: charcoal above and left of a ragged line between two points of the rim, slate blue
// below and right of it.
constexpr double kToneLineStartX = 75.0, kToneLineStartY = 247.0;  // left rim
constexpr double kToneLineEndX = 300.0, kToneLineEndY = 89.0;      // upper-right rim

// Ten ticks, one per 100 degrees Celsius, clockwise over the top from lower left.
constexpr int kTickCount = 10;
constexpr double kFirstTickDegrees = 150.0;
constexpr double kTickStepDegrees = 27.0;
constexpr double kTickInnerRadius = 118.0;
constexpr double kTickOuterRadius = 144.0;
constexpr double kTickWidth = 3.0;

// Large numerals just inside the 1st, 4th, 7th and 10th ticks.
struct Numeral {
  std::string_view text;
  double cx, cy;
};
constexpr Numeral kNumerals[] = {
    {"0", 143, 266}, {"3", 167, 142}, {"6", 268, 140}, {"9", 291, 264}};
constexpr double kNumeralWidth = 31.0;
constexpr double kNumeralHeight = 49.0;

// The scale legend below the centre, filling this inclusive pixel span.
constexpr std::string_view kLegend = "x 100 \u00b0C";
constexpr int kLegendX0 = 159, kLegendY0 = 298, kLegendX1 = 273, kLegendY1 = 319;

// --- Needles ----------------------------------------------------------------------------------
// The main needle: a dark counterweight behind the turning point and a white pointer ahead of
// it, its point on the middle row.
constexpr int kMainNeedleWidth = 160;
constexpr int kMainNeedleHeight = 17;
constexpr int kCounterweightEnd = 40;  // last column of the counterweight
constexpr int kMainNeedleMiddleRow = 8;
constexpr int kTipColumn = 159;
// The point's top and bottom edges run from the tip back to these columns on the first and last
// rows.
constexpr int kTopRowEnd = 142;
constexpr int kBottomRowEnd = 143;

// The second needle: a bar that is entirely key colour, so the host turns nothing visible.
constexpr int kSecondNeedleWidth = 11;
constexpr int kSecondNeedleHeight = 56;

}  // namespace art::temperature
