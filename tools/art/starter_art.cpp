/*
 * Both pictures are built as painted layers and turned into indexed bitmaps as the last step. The
 * face is a round base over which ticks and text, gathered as one coverage mask, are laid in a
 * single colour.
 */
#include "starter_art.h"

#include <string>

#include "dial_drawing.h"
#include "starter_geometry.h"

namespace art::starter {

IndexedBitmap draw_face(const Typeface& typeface) {
  PaintedPicture face = round_face(kFaceSize, kFaceSize, kCentreX, kCentreY, kDiscRadius,
                                   kBezelRadius, kBezel, kDial);
  CoverageCanvas marks(kFaceSize, kFaceSize);
  cairo_t* cr = marks.context();
  // Even half steps are the whole steps: 0 to 20 gives 21 ticks, 11 of them major, from 135
  // degrees to 135 + 20 * 27 / 2 = 405, which is 45.
  for (int half_step = 0; half_step <= 2 * kSteps; ++half_step) {
    const bool major = half_step % 2 == 0;
    const double length = major ? kMajorTickLength : kMinorTickLength;
    add_radial_tick(cr, kCentreX, kCentreY, kZeroDegrees + half_step * kDegreesPerStep / 2,
                    kTickOuterRadius - length, kTickOuterRadius,
                    major ? kMajorTickWidth : kMinorTickWidth);
  }
  for (int step = 0; step <= kSteps; step += 2) {
    const Point at = polar(kCentreX, kCentreY, kNumeralRadius, kZeroDegrees + step * kDegreesPerStep);
    add_text_centred(cr, typeface, std::to_string(step), at.x, at.y, kNumeralHeight);
  }
  add_text_centred(cr, typeface, "x1000 FT", kCentreX, kUnitCentreY, kUnitHeight);
  cairo_fill(cr);
  face.lay_over(marks.coverage(), kMarks);
  return face.palettised();
}

IndexedBitmap draw_needle() {
  // Pivot row 5 is the middle of the 11 rows.
  return pointer_needle({
      .width = kNeedleWidth, .height = kNeedleHeight, .pivot_x = kPivotX, .pivot_y = kPivotY,
      .hub_radius = 5.0, .cap_radius = 2.0,
      .tail_x = 1, .tail_half_height = 2.0,
      .blade_half_height = 1.8, .taper_x = 80,
      .blade = {240, 240, 236}, .tail = {150, 150, 146}, .hub = {120, 122, 126}, .cap = {40, 42, 46},
  }).palettised();
}

}  // namespace art::starter
