#include "altimeter_art.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "altimeter_geometry.h"
#include "pixel_cleanup.h"

namespace art::altimeter {
namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

Rgb grey(int level) {
  const auto v = static_cast<std::uint8_t>(level);
  return {v, v, v};
}

double distance_from_centre(int x, int y) { return std::hypot(x - kCentreX, y - kCentreY); }

const TickStyle& tick_style(int index) {
  if (index % 10 == 0) return kMajorTick;
  if (index % 5 == 0) return kHalfTick;
  return kMinorTick;
}

// Numerals and letters, as smooth coverage; thresholded afterwards.
std::vector<float> mark_coverage(const FaceTypefaces& typefaces) {
  CoverageCanvas canvas(kFaceSize, kFaceSize);
  cairo_t* cr = canvas.context();
  for (int digit = 0; digit <= 9; ++digit) {
    const double angle = digit * kNumeralStepDegrees * kDegrees;
    add_text_centred(cr, typefaces.numerals, std::to_string(digit),
                     kCentreX + kNumeralRadius * std::sin(angle),
                     kCentreY - kNumeralRadius * std::cos(angle), kNumeralHeight);
  }
  for (const Label& label : kLabels) {
    add_text_filling(cr, label.bold ? typefaces.bold : typefaces.regular, std::string(label.text),
                     pixel_span_box(label.span.x0, label.span.y0, label.span.x1, label.span.y1));
  }
  cairo_fill(cr);
  return canvas.coverage();
}

// A straight radial stroke set pixel by pixel. Stepping along the stroke's major axis, every step
// has the same count of pixels across it, so a thin tick near the vertical or the horizontal keeps
// one even width with a single clean step, where a thresholded slanted bar breaks up into uneven
// pieces. A step belongs to the stroke when the stroke's centre line there lies between `inner`
// and `outer`, so the ends carry no lone corner pixels either.
void draw_radial_stroke(IndexedBitmap& face, double degrees_from_noon, double inner, double outer,
                        double width, std::uint8_t entry) {
  const double dx = std::sin(degrees_from_noon * kDegrees);
  const double dy = -std::cos(degrees_from_noon * kDegrees);
  const bool x_major = std::abs(dx) >= std::abs(dy);
  const double major_step = x_major ? dx : dy, minor_step = x_major ? dy : dx;
  const double major_centre = x_major ? kCentreX : kCentreY;
  const double minor_centre = x_major ? kCentreY : kCentreX;
  const int across = std::max(1, static_cast<int>(std::lround(width / std::abs(major_step))));
  const double m0 = major_centre + inner * major_step, m1 = major_centre + outer * major_step;
  for (int m = static_cast<int>(std::floor(std::min(m0, m1))) - 1;
       m <= static_cast<int>(std::ceil(std::max(m0, m1))) + 1; ++m) {
    const double along = (m - major_centre) / major_step;
    if (along <= inner || along > outer) continue;
    const double minor = minor_centre + along * minor_step;
    const int first = static_cast<int>(std::lround(minor - (across - 1) / 2.0));
    for (int k = 0; k < across; ++k) {
      const int x = x_major ? m : first + k, y = x_major ? first + k : m;
      if (face.contains(x, y)) face.at(x, y) = entry;
    }
  }
}

void cut_window(IndexedBitmap& face, const PixelSpan& window) {
  for (int y = window.y0; y <= window.y1 + 1; ++y) {
    for (int x = window.x0; x <= window.x1 + 1; ++x) {
      const bool interior = x <= window.x1 && y <= window.y1;
      face.at(x, y) = interior ? kKeyEntry : kWindowEdgeEntry;
    }
  }
}

// The pixels of one hand, by the part they belong to.
enum class Part { kNone, kHole, kHub, kBlade };

// Half-height of a blade at column x: constant up to taper_start, then narrowing to tip_x.
template <typename Shape>
double blade_half_height(const Shape& shape, int x) {
  if (x <= shape.taper_start) return shape.blade_half_height;
  const double along = double(shape.tip_x - x) / (shape.tip_x - shape.taper_start);
  return shape.tip_half_height + (shape.blade_half_height - shape.tip_half_height) * along;
}

bool within(double x, double y, double cx, double cy, double radius) {
  return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

Part short_hand_part(int x, int y) {
  const ShortHandShape& s = kShortHand;
  if (within(x, y, s.hole_cx, s.hole_cy, s.hole_radius)) return Part::kHole;
  if (within(x, y, s.hub_cx, s.hub_cy, s.hub_radius)) return Part::kHub;
  if (x >= s.blade_start && x <= s.tip_x && std::abs(y - s.blade_cy) <= blade_half_height(s, x))
    return Part::kBlade;
  return Part::kNone;
}

Part long_hand_part(int x, int y) {
  const LongHandShape& s = kLongHand;
  if (within(x, y, s.hole_cx, s.hole_cy, s.hole_radius)) return Part::kHole;
  if (within(x, y, s.hub_cx, s.hub_cy, s.hub_radius)) return Part::kHub;
  if (x > s.hub_cx && x <= s.neck_end) {
    // Between the two tangents from the apex to the hub circle, short of where they touch it.
    const double apex_distance = s.hub_apex_x - s.hub_cx;
    const double tangent_length =
        std::sqrt(apex_distance * apex_distance - s.hub_radius * s.hub_radius);
    const double back_from_apex = s.hub_apex_x - x;
    if (back_from_apex <= tangent_length * tangent_length / apex_distance &&
        std::abs(y - s.hub_cy) <= back_from_apex * s.hub_radius / tangent_length)
      return Part::kHub;
  }
  if (x > s.neck_end && x <= s.tip_x && std::abs(y - s.blade_cy) <= blade_half_height(s, x))
    return Part::kBlade;
  return Part::kNone;
}

template <typename PartOf>
bool background(PartOf part_of, int width, int x, int y) {
  return x < 0 || y < 0 || x >= width || y >= kHandHeight || part_of(x, y) == Part::kNone;
}

// A pixel next to the background across one of its four sides.
template <typename PartOf>
bool on_outline(PartOf part_of, int width, int x, int y) {
  return background(part_of, width, x - 1, y) || background(part_of, width, x + 1, y) ||
         background(part_of, width, x, y - 1) || background(part_of, width, x, y + 1);
}

}  // namespace

Palette face_palette() {
  Palette palette;
  for (int i = 0; i < 256; ++i) palette[i] = grey(i);
  palette[kBezelEntry] = kKeyBlack;
  palette[kDialEntry] = grey(24);
  return palette;
}

Palette hand_palette() {
  Palette palette{};  // entries 128-254 stay black
  for (int i = 0; i < 32; ++i) palette[i] = grey((i * 255 + 15) / 31);
  // Red, green and blue ramps, for hands of other colours.
  for (int k = 0; k < 16; ++k) {
    const auto v = static_cast<std::uint8_t>(16 * k + 15);
    palette[32 + k] = {v, 0, 0};
    palette[48 + k] = {0, v, 0};
    palette[64 + k] = {0, 0, v};
  }
  // Further greys between the steps of the first ramp.
  for (int k = 0; k < 42; ++k) palette[80 + k] = grey(6 * k + 3);
  palette[kShortHubEntry] = grey(130);
  palette[kLongHubEntry] = grey(97);
  palette[kLongHubRimEntry] = grey(113);
  palette[kBladeEntry] = grey(235);
  palette[kShortEdgeEntry] = grey(178);
  palette[kLongEdgeEntry] = grey(195);
  palette[255] = {1, 1, 1};
  return palette;
}

IndexedBitmap draw_face(const FaceTypefaces& typefaces) {
  IndexedBitmap face(kFaceSize, kFaceSize);
  face.palette = face_palette();
  for (int y = 0; y < kFaceSize; ++y) {
    for (int x = 0; x < kFaceSize; ++x) {
      const double r = distance_from_centre(x, y);
      face.at(x, y) = r < kDialRadius ? kDialEntry : r < kBezelRadius ? kBezelEntry : kKeyEntry;
    }
  }
  // Half coverage or more makes a pixel white: the crispest picture the five entries allow.
  const std::vector<float> coverage = mark_coverage(typefaces);
  for (int y = 0; y < kFaceSize; ++y) {
    for (int x = 0; x < kFaceSize; ++x) {
      if (face.at(x, y) == kDialEntry && coverage[y * kFaceSize + x] >= 0.5f)
        face.at(x, y) = kMarkEntry;
    }
  }
  for (int i = 0; i < kTickCount; ++i) {
    const TickStyle& style = tick_style(i);
    draw_radial_stroke(face, i * kTickStepDegrees, kTickOuterRadius - style.length,
                       kTickOuterRadius, style.width, kMarkEntry);
  }
  remove_lone_pixels(face,
                     [](int x, int y) { return distance_from_centre(x, y) < kDialRadius - 1; });
  cut_window(face, kAltitudeWindow);
  cut_window(face, kPressureWindow);
  return face;
}

IndexedBitmap draw_short_hand() {
  const ShortHandShape& s = kShortHand;
  IndexedBitmap hand(s.width, kHandHeight, kKeyEntry);
  hand.palette = hand_palette();
  for (int y = 0; y < kHandHeight; ++y) {
    for (int x = 0; x < s.width; ++x) {
      switch (short_hand_part(x, y)) {
        case Part::kNone:
        case Part::kHole:
          break;
        case Part::kHub:
          hand.at(x, y) = kShortHubEntry;
          break;
        case Part::kBlade: {
          // A darker line along the top and bottom edges of the blade.
          const bool edge = background(short_hand_part, s.width, x, y - 1) ||
                            background(short_hand_part, s.width, x, y + 1);
          hand.at(x, y) = edge ? kShortEdgeEntry : kBladeEntry;
          break;
        }
      }
    }
  }
  return hand;
}

IndexedBitmap draw_long_hand() {
  const LongHandShape& s = kLongHand;
  IndexedBitmap hand(s.width, kHandHeight, kKeyEntry);
  hand.palette = hand_palette();
  for (int y = 0; y < kHandHeight; ++y) {
    for (int x = 0; x < s.width; ++x) {
      const Part part = long_hand_part(x, y);
      if (part == Part::kNone || part == Part::kHole) continue;
      // Both the hub's rim and the blade's outline are the pixels next to the background.
      const bool edge = on_outline(long_hand_part, s.width, x, y);
      if (part == Part::kHub)
        hand.at(x, y) = edge ? kLongHubRimEntry : kLongHubEntry;
      else
        hand.at(x, y) = edge ? kLongEdgeEntry : kBladeEntry;
    }
  }
  return hand;
}

}  // namespace art::altimeter
