// Drawing shared by the round faces and pointers that paint in full colour (painted_picture.h):
// a disc with its bezel, radial ticks, lettering and readout windows on a face, and a pointer
// needle with its hub. Angles are degrees clockwise on screen from +x, as the host turns needles.
#pragma once

#include <string>

#include "coverage_canvas.h"
#include "painted_picture.h"

namespace art {

struct PixelSpan {  // inclusive
  int x0, y0, x1, y1;
};

// A round face: key colour outside `disc_radius` of (cx, cy), the bezel colour out from
// `bezel_radius`, the dial colour within it; crisp at the rim, so nothing blends into the key.
PaintedPicture round_face(int width, int height, double cx, double cy, double disc_radius,
                          double bezel_radius, Rgb bezel, Rgb dial);

// Adds a radial stroke about (cx, cy) from `inner` to `outer`, `width` wide, to the canvas path.
void add_radial_tick(cairo_t* cr, double cx, double cy, double degrees, double inner,
                     double outer, double width);

// The point at `radius` from (cx, cy) in the direction `degrees`.
struct Point {
  double x, y;
};
Point polar(double cx, double cy, double radius, double degrees);

// A readout window: key colour inside the span (the host draws its text box there), and a
// one-pixel edge along its right and bottom sides, or all round it.
enum class WindowEdge { kRightAndBottom, kAllRound };
void cut_window(PaintedPicture& face, const PixelSpan& window, Rgb edge,
                WindowEdge sides = WindowEdge::kRightAndBottom);

// A needle pointing along +x: a hub disc about `pivot`, a tail behind it and a blade of even width
// out to `taper_x`, narrowing from there to a point at the last column, on the middle row. Crisp edges: the host smooths them as it turns
// the bitmap.
struct PointerShape {
  int width, height;
  int pivot_x, pivot_y;           // the middle row is pivot_y
  double hub_radius, cap_radius;  // the hub, and a darker cap in its middle
  int tail_x;                     // first column of the tail
  double tail_half_height;
  double blade_half_height;
  int taper_x;                    // where the blade starts to narrow
  Rgb blade, tail, hub, cap;
};
PaintedPicture pointer_needle(const PointerShape& shape);

}  // namespace art
