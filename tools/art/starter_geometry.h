// Where everything sits on the starter gauge, the smallest gauge a new one begins from: a dial
// marked 0 to 10 over three quarters of a turn, and one pointer. Coordinates are pixels of each
// bitmap, x to the right and y downwards; a point (x, y) is the middle of pixel (x, y). Angles are
// degrees clockwise on screen from +x, as the host turns the needle.
#pragma once

#include "indexed_bitmap.h"

namespace art::starter {

// --- Face -------------------------------------------------------------------------------------
constexpr int kFaceSize = 200;
constexpr double kCentreX = 100.0;  // the needle's record holds it here
constexpr double kCentreY = 100.0;
constexpr double kDiscRadius = 97.5;   // key colour beyond
constexpr double kBezelRadius = 89.5;  // bezel from here out to the disc's edge
constexpr Rgb kBezel{58, 62, 68};
constexpr Rgb kDial{26, 28, 32};
constexpr Rgb kMarks{240, 240, 236};

// The scale: 0 at the lower left, 10 at the lower right, clockwise over the top. The needle's
// callback turns it by the same numbers.
constexpr double kZeroDegrees = 135.0;
constexpr double kDegreesPerStep = 27.0;  // 270 degrees for ten steps
constexpr int kSteps = 10;
constexpr double kTickOuterRadius = 84.0;
constexpr double kMajorTickLength = 11.0, kMajorTickWidth = 2.6;  // at each whole step
constexpr double kMinorTickLength = 6.0, kMinorTickWidth = 1.6;   // halfway between
constexpr double kNumeralRadius = 63.0;
constexpr double kNumeralHeight = 12.0;
// The unit, in the gap at the bottom of the scale.
constexpr double kUnitCentreY = 152.0;
constexpr double kUnitHeight = 8.0;

// --- Needle -----------------------------------------------------------------------------------
constexpr int kNeedleWidth = 100;
constexpr int kNeedleHeight = 11;
constexpr int kPivotX = 16;  // the pixel the host holds on the dial centre
constexpr int kPivotY = 5;

}  // namespace art::starter
