/*
 * Draws the vertical speed dial and its needle as palettised bitmaps. The face starts as a round
 * dial with a bezel; ticks, figures, words and arrows are then gathered on a separate coverage
 * canvas and laid over it in one colour. The readout window is cut after that, so no mark can
 * cover it, and the palette is made last from the finished picture.
 */
#include "vsi_art.h"

#include <cstdlib>
#include <string>
#include <tuple>

#include "vsi_geometry.h"

namespace art::vsi {
namespace {

// The ticks must agree with the angles the face test samples, 180 + 0.085 per ft/min: -2000 gives
// 10 degrees and 2000 gives 350.
double degrees_at(int feet_per_minute) {
  return kZeroDegrees + feet_per_minute * kDegreesPerFootPerMinute;
}

// A filled triangle pointing up (direction -1) or down (+1), its base centred on (cx, cy).
void add_arrow(cairo_t* cr, double cx, double cy, int direction) {
  // Cairo's y grows downwards, so direction -1 puts the base below cy and the point above it. Only
  // the path is extended here; draw_face fills it.
  const double half = kArrowSize / 2;
  cairo_move_to(cr, cx - half, cy - direction * half);
  cairo_line_to(cr, cx + half, cy - direction * half);
  cairo_line_to(cr, cx, cy + direction * half);
  cairo_close_path(cr);
}

}  // namespace

IndexedBitmap draw_face(const Typeface& typeface) {
  PaintedPicture face = round_face(kFaceSize, kFaceSize, kCentreX, kCentreY, kDiscRadius,
                                   kBezelRadius, kBezel, kDial);
  CoverageCanvas marks(kFaceSize, kFaceSize);
  cairo_t* cr = marks.context();
  for (int fpm = -kFullScale; fpm <= kFullScale; fpm += kMinorStep) {
    // The remainder of a negative multiple is also 0, so this works on both sides of zero.
    const bool major = fpm % kMajorStep == 0;
    const double length = major ? kMajorTickLength : kMinorTickLength;
    add_radial_tick(cr, kCentreX, kCentreY, degrees_at(fpm), kTickOuterRadius - length,
                    kTickOuterRadius, major ? kMajorTickWidth : kMinorTickWidth);
  }
  // Hundreds of feet per minute, the same figures up and down.
  for (int fpm = -kFullScale; fpm <= kFullScale; fpm += kMajorStep) {
    const Point at = polar(kCentreX, kCentreY, kNumeralRadius, degrees_at(fpm));
    add_text_centred(cr, typeface, std::to_string(std::abs(fpm) / 100), at.x, at.y, kNumeralHeight);
  }
  for (const auto& [word, degrees, direction] :
       {std::tuple{"UP", kUpDegrees, -1}, std::tuple{"DOWN", kDownDegrees, +1}}) {
    const Point at = polar(kCentreX, kCentreY, kUpDownRadius, degrees);
    const Box ink = ink_extents(typeface, word);
    // The word's width once scaled to kUpDownHeight, needed to start the arrow a fixed gap after
    // its last letter.
    const double width = ink.width() * kUpDownHeight / ink.height();
    add_text_centred(cr, typeface, word, at.x, at.y, kUpDownHeight);
    add_arrow(cr, at.x + width / 2 + kArrowGap + kArrowSize / 2, at.y, direction);
  }
  add_text_centred(cr, typeface, "VERTICAL SPEED", kCentreX, kNameCentreY, kNameHeight);
  add_text_centred(cr, typeface, "100 FEET PER MIN", kCentreX, kUnitCentreY, kUnitHeight);
  add_text_centred(cr, typeface, "FT/MIN", (kReadoutWindow.x0 + kReadoutWindow.x1) / 2.0,
                   kReadoutUnitCentreY, kReadoutUnitHeight);
  // Has to come before coverage() is read, since until then the arrows are only a path.
  cairo_fill(cr);
  face.lay_over(marks.coverage(), kMarks);
  cut_window(face, kReadoutWindow, kWindowEdge, WindowEdge::kAllRound);
  return face.palettised();
}

IndexedBitmap draw_needle() {
  // A hub radius of 7 about pivot row 7 just fits the 15 rows the needle test expects, 0 to 14.
  return pointer_needle({
      .width = kNeedleWidth, .height = kNeedleHeight, .pivot_x = kPivotX, .pivot_y = kPivotY,
      .hub_radius = 7.0, .cap_radius = 3.0,
      .tail_x = 3, .tail_half_height = 2.5,
      .blade_half_height = 2.2, .taper_x = 112,
      .blade = {244, 244, 240}, .tail = {244, 244, 240}, .hub = {70, 72, 76}, .cap = {30, 30, 32},
  }).palettised();
}

}  // namespace art::vsi
