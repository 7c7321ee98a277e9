/*
 * Paints hard-edged faces, windows and needles pixel by pixel, and supplies the geometry for marks
 * laid on a face later. Faces and windows are decided by comparing coordinates, whereas a needle's
 * parts are drawn as coverage and then cut at one half, so no blended colours arise. The tick
 * helper only extends the caller's path, which the caller still has to fill and lay over the
 * picture.
 */
#include "dial_drawing.h"

#include <cmath>
#include <numbers>

namespace art {
namespace {
constexpr double kDegrees = std::numbers::pi / 180.0;
}  // namespace

PaintedPicture round_face(int width, int height, double cx, double cy, double disc_radius,
                          double bezel_radius, Rgb bezel, Rgb dial) {
  PaintedPicture face(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Both limits are exclusive: a pixel exactly at `bezel_radius` takes the bezel colour, and
      // one exactly at `disc_radius` stays see-through.
      const double r = std::hypot(x - cx, y - cy);
      if (r < bezel_radius)
        face.set(x, y, dial);
      else if (r < disc_radius)
        face.set(x, y, bezel);
    }
  return face;
}

// Since y grows downwards, positive angles turn clockwise: radius 100 at 90 degrees about (154,
// 154) gives (154, 254), straight below the centre.
Point polar(double cx, double cy, double radius, double degrees) {
  return {cx + radius * std::cos(degrees * kDegrees), cy + radius * std::sin(degrees * kDegrees)};
}

void add_radial_tick(cairo_t* cr, double cx, double cy, double degrees, double inner,
                     double outer, double width) {
  cairo_save(cr);
  cairo_translate(cr, cx, cy);
  // After the turn the x axis points outwards along the tick, so a plain rectangle centred on that
  // axis will do. Its points are fixed as they are added, and the restore does not move them.
  cairo_rotate(cr, degrees * kDegrees);
  cairo_rectangle(cr, inner, -width / 2, outer - inner, width);
  cairo_restore(cr);
}

// The span and its edge must lie within the face, as pixels are set without a bounds check. For
// columns 10 to 12 the edge takes column 13, and column 9 too when it runs all round.
void cut_window(PaintedPicture& face, const PixelSpan& window, Rgb edge, WindowEdge sides) {
  const int before = sides == WindowEdge::kAllRound ? 1 : 0;
  for (int y = window.y0 - before; y <= window.y1 + 1; ++y)
    for (int x = window.x0 - before; x <= window.x1 + 1; ++x) {
      const bool inside = x >= window.x0 && y >= window.y0;
      if (inside && x <= window.x1 && y <= window.y1)
        face.clear(x, y);
      else
        face.set(x, y, edge);
    }
}

PaintedPicture pointer_needle(const PointerShape& s) {
  // Each part has a canvas of its own, so that overlaps can be settled by priority instead of
  // merging into one coverage.
  CoverageCanvas blade(s.width, s.height), tail(s.width, s.height), hub(s.width, s.height),
      cap(s.width, s.height);
  const double tip = s.width - 1;
  cairo_t* cr = blade.context();
  // The point keeps the middle row's height, so that the last column is drawn, not lost to the
  // threshold below.
  cairo_move_to(cr, s.pivot_x, s.pivot_y - s.blade_half_height);
  cairo_line_to(cr, s.taper_x, s.pivot_y - s.blade_half_height);
  cairo_line_to(cr, tip + 0.5, s.pivot_y - 0.5);
  cairo_line_to(cr, tip + 0.5, s.pivot_y + 0.5);
  cairo_line_to(cr, s.taper_x, s.pivot_y + s.blade_half_height);
  cairo_line_to(cr, s.pivot_x, s.pivot_y + s.blade_half_height);
  cairo_close_path(cr);
  cairo_fill(cr);
  cr = tail.context();
  // The tail starts at the outer edge of column `tail_x` and ends at the pivot's centre, hence the
  // extra half in its width.
  cairo_rectangle(cr, s.tail_x - 0.5, s.pivot_y - s.tail_half_height, s.pivot_x - s.tail_x + 0.5,
                  2 * s.tail_half_height);
  cairo_fill(cr);
  cr = hub.context();
  cairo_arc(cr, s.pivot_x, s.pivot_y, s.hub_radius, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  cr = cap.context();
  cairo_arc(cr, s.pivot_x, s.pivot_y, s.cap_radius, 0, 2 * std::numbers::pi);
  cairo_fill(cr);
  const std::vector<float> blade_cover = blade.coverage(), tail_cover = tail.coverage(),
                           hub_cover = hub.coverage(), cap_cover = cap.coverage();
  PaintedPicture needle(s.width, s.height);
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * s.width + x;
      // Half coverage or more: the part on top wins.
      if (cap_cover[i] >= 0.5f)
        needle.set(x, y, s.cap);
      else if (hub_cover[i] >= 0.5f)
        needle.set(x, y, s.hub);
      else if (blade_cover[i] >= 0.5f)
        needle.set(x, y, s.blade);
      else if (tail_cover[i] >= 0.5f)
        needle.set(x, y, s.tail);
    }
  return needle;
}

}  // namespace art
