// The shipped panel's background (panels/demo/background.bmp): where each gauge of
// panels/demo/panel.cfg stands on it, so that the background seats each dial where its line puts it.
#pragma once

namespace art::panel {

constexpr int kWidth = 1310;
constexpr int kHeight = 400;

// Each gauge's dial on the background, in its pixels: centre and radius as its line places it
// (the temperature gauge is drawn at 400 of its 425 pixels' width, so its dial is 0.941 of its own).
struct Dial {
  double cx, cy, radius;
  const char* placard;  // engraved below it
};
constexpr Dial kDials[] = {
    {24 + 154.0, 46 + 154.0, 152.5, "ALTIMETER"},             // tarvik at 24, 46
    {336 + 217.0 * 400 / 425, 2 + 211.0 * 395 / 420, 148.5 * 400 / 425,
     "EXHAUST GAS TEMP"},                                      // morvel at 336, 2, 400 (395 high)
    {740 + 150.0, 50 + 150.0, 147.5, "VERTICAL SPEED"},       // vsi at 740, 50
    {1090 + 100.0, 100 + 100.0, 97.5, "ALTITUDE"},            // starter at 1090, 100
};

constexpr double kShadowGrow = 6.0;      // the recess round each dial reaches this far beyond it
constexpr double kPlacardCentreY = 381.0;
constexpr double kPlacardHeight = 8.0;   // ink height of the engraved letters
constexpr double kScrewRadius = 6.5;
constexpr double kScrewInset = 12.0;     // from each corner
constexpr double kSlotWidth = 1.6;

}  // namespace art::panel
