// Where everything sits on the metric altimeter: the face, its two readout windows and the two
// hands. Coordinates are pixels of each bitmap, x to the right and y downwards from the top-left
// pixel; a point (x, y) is the middle of pixel (x, y).
#pragma once

#include <string_view>

namespace art::altimeter {

struct PixelSpan {  // inclusive
  int x0, y0, x1, y1;
};

// --- Face -------------------------------------------------------------------------------------
constexpr int kFaceSize = 308;
// The hands turn about this point (the hands' records hold them here), so the dial is centred
// on it.
constexpr double kCentreX = 154.0;
constexpr double kCentreY = 154.0;
// A pixel whose middle lies nearer the centre than kDialRadius is dial; out to kBezelRadius it is
// bezel; beyond that it is key colour.
constexpr double kDialRadius = 139.5;
constexpr double kBezelRadius = 152.5;

// One tick every 3.6 degrees clockwise from 12 o'clock: a major tick at each numeral, a half tick
// between numerals, minor ticks elsewhere. All end on one circle.
constexpr int kTickCount = 100;
constexpr double kTickStepDegrees = 360.0 / kTickCount;
constexpr double kTickOuterRadius = 134.0;
struct TickStyle {
  double length, width;
};
constexpr TickStyle kMajorTick{22.0, 3.0};
constexpr TickStyle kHalfTick{18.0, 3.0};
constexpr TickStyle kMinorTick{13.0, 2.0};

// Numerals 0 to 9 clockwise from 12 o'clock, upright, their ink centred on this circle.
constexpr double kNumeralRadius = 97.0;
constexpr double kNumeralHeight = 23.0;
constexpr double kNumeralStepDegrees = 36.0;

// Labels, each filling its pixel span.
struct Label {
  std::string_view text;
  bool bold;
  PixelSpan span;
};
constexpr Label kLabels[] = {
    {"KM", true, {112, 72, 135, 83}},     // the dial's unit, beside the numeral 9
    {"ALT", false, {96, 144, 126, 155}},  // under the altitude window
    {"MB", false, {74, 191, 96, 202}},    // beside the pressure window
};

// The readout windows: a key-colour interior (the host draws the readout into it) with a
// one-pixel grey edge along the right and bottom sides.
constexpr PixelSpan kAltitudeWindow{84, 88, 219, 128};
constexpr PixelSpan kPressureWindow{104, 176, 200, 213};

// --- Hands ------------------------------------------------------------------------------------
// Both hands point to the right along their middle row; the host holds pixel kPivot of each on
// the dial centre.
constexpr int kHandHeight = 25;
constexpr int kPivotX = 12;
constexpr int kPivotY = 12;

struct ShortHandShape {
  int width = 94;
  // A round hub at the tail, with a small hole in it.
  double hub_cx = 8.0, hub_cy = 11.5, hub_radius = 7.6;
  double hole_cx = 4.5, hole_cy = 11.5, hole_radius = 2.1;
  // The blade: parallel sides from the hub to taper_start, then tapering to a point at tip_x.
  double blade_cy = 11.5, blade_half_height = 4.0, tip_half_height = 0.5;
  int blade_start = 14, taper_start = 82, tip_x = 93;
};
constexpr ShortHandShape kShortHand{};

struct LongHandShape {
  int width = 132;
  // A round hub with a rim and a hole, drawn out into a pear towards the blade: its sides are the
  // tangents from the circle to a point on the centre line at hub_apex_x, cut off at neck_end,
  // where they have come in to the blade's width.
  double hub_cx = 10.0, hub_cy = 12.0, hub_radius = 8.2;
  double hub_apex_x = 28.0;
  int neck_end = 23;
  double hole_cx = 8.0, hole_cy = 12.0, hole_radius = 3.67;
  double blade_cy = 12.0, blade_half_height = 2.0, tip_half_height = 0.0;
  int taper_start = 115, tip_x = 130;
};
constexpr LongHandShape kLongHand{};

}  // namespace art::altimeter
