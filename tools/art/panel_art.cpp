#include "panel_art.h"

#include <cmath>

#include "grain_noise.h"
#include "painted_picture.h"
#include "panel_geometry.h"

namespace art::panel {
namespace {

constexpr Rgb kPanel{58, 62, 68};         // the panel's matte grey
constexpr int kGrainLevels = 3;           // its fine grain: this many shades, a step apart
constexpr int kGrainStep = 3;
constexpr Rgb kTopEdge{92, 96, 104};      // the panel's edges catch the light above, shade below
constexpr Rgb kBottomEdge{34, 36, 40};
constexpr int kEdge = 2;
constexpr Rgb kRecess{22, 24, 27};        // the shadow each dial sits in
constexpr Rgb kPlacard{196, 198, 200};
constexpr Rgb kScrewHead{128, 132, 138};
constexpr Rgb kScrewSlot{30, 32, 36};

std::uint8_t Channel(int value) { return static_cast<std::uint8_t>(value < 1 ? 1 : value > 255 ? 255 : value); }

}  // namespace

IndexedBitmap draw_background(const Typeface& typeface) {
  PaintedPicture background(kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const int shade = static_cast<int>(unit_hash(x, y, 0x9A7E1) * kGrainLevels) - kGrainLevels / 2;
      Rgb colour{Channel(kPanel.red + shade * kGrainStep), Channel(kPanel.green + shade * kGrainStep),
                 Channel(kPanel.blue + shade * kGrainStep)};
      if (y < kEdge) colour = kTopEdge;
      if (y >= kHeight - kEdge) colour = kBottomEdge;
      background.set(x, y, colour);
    }

  // A recess round each dial, soft at its outer edge, so that the gauge looks seated in the panel.
  CoverageCanvas recesses(kWidth, kHeight);
  cairo_t* cr = recesses.context();
  for (const Dial& dial : kDials) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, dial.cx, dial.cy, dial.radius + kShadowGrow, 0, 2 * M_PI);
  }
  cairo_fill(cr);
  background.lay_over(recesses.coverage(), kRecess);

  CoverageCanvas placards(kWidth, kHeight);
  cr = placards.context();
  for (const Dial& dial : kDials) add_text_centred(cr, typeface, dial.placard, dial.cx, kPlacardCentreY, kPlacardHeight);
  cairo_fill(cr);
  background.lay_over(placards.coverage(), kPlacard);

  CoverageCanvas heads(kWidth, kHeight), slots(kWidth, kHeight);
  const double corners[4][2] = {{kScrewInset, kScrewInset},
                                {kWidth - 1 - kScrewInset, kScrewInset},
                                {kScrewInset, kHeight - 1 - kScrewInset},
                                {kWidth - 1 - kScrewInset, kHeight - 1 - kScrewInset}};
  for (int i = 0; i < 4; ++i) {
    const double x = corners[i][0], y = corners[i][1];
    cairo_new_sub_path(heads.context());
    cairo_arc(heads.context(), x, y, kScrewRadius, 0, 2 * M_PI);
    // Each slot at its own angle, as screws are never driven home alike.
    const double angle = (25 + 40 * i) * M_PI / 180;
    cairo_save(slots.context());
    cairo_translate(slots.context(), x, y);
    cairo_rotate(slots.context(), angle);
    cairo_rectangle(slots.context(), -kScrewRadius + 1, -kSlotWidth / 2, 2 * kScrewRadius - 2, kSlotWidth);
    cairo_restore(slots.context());
  }
  cairo_fill(heads.context());
  cairo_fill(slots.context());
  background.lay_over(heads.coverage(), kScrewHead);
  background.lay_over(slots.coverage(), kScrewSlot);
  return background.palettised();
}

}  // namespace art::panel
