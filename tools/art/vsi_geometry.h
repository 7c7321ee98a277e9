// Where everything sits on the vertical speed indicator, the worked example gauge: a dial with
// its zero at 9 o'clock, climb clockwise over the top and descent anticlockwise below, marked in
// hundreds of feet per minute to 2000 either way, a readout window for the exact figure, and one
// pointer. Coordinates are pixels of each bitmap, x to the right and y downwards; a point (x, y) is
// the middle of pixel (x, y). Angles are degrees clockwise on screen from +x, as the host turns
// the needle.
#pragma once

#include "dial_drawing.h"

namespace art::vsi {

// --- Face -------------------------------------------------------------------------------------
constexpr int kFaceSize = 300;
constexpr double kCentreX = 150.0;  // the needle's record holds it here
constexpr double kCentreY = 150.0;
constexpr double kDiscRadius = 147.5;   // key colour beyond
constexpr double kBezelRadius = 137.5;  // bezel from here out to the disc's edge
constexpr Rgb kBezel{46, 48, 52};
constexpr Rgb kDial{20, 20, 22};
constexpr Rgb kMarks{242, 242, 238};
constexpr Rgb kWindowEdge{110, 112, 116};

// The scale: the needle's callback turns it by the same numbers, 0.085 degrees per foot per
// minute from 9 o'clock, held at 2000 either way, 170 degrees out.
constexpr double kZeroDegrees = 180.0;
constexpr double kDegreesPerFootPerMinute = 0.085;
constexpr int kFullScale = 2000;   // feet per minute
constexpr int kMinorStep = 100;    // a tick every 100 ft/min
constexpr int kMajorStep = 500;    // a long tick and a numeral every 500
constexpr double kTickOuterRadius = 130.0;
constexpr double kMajorTickLength = 16.0, kMajorTickWidth = 3.0;
constexpr double kMinorTickLength = 8.0, kMinorTickWidth = 1.6;
constexpr double kNumeralRadius = 103.0;
constexpr double kNumeralHeight = 16.0;

// Lettering: UP above the zero and DOWN below it, each with an arrow, the instrument's name above
// the centre and the scale's unit below it.
constexpr double kUpDegrees = 207.0, kDownDegrees = 153.0, kUpDownRadius = 66.0;
constexpr double kUpDownHeight = 10.0;
constexpr double kArrowGap = 5.0, kArrowSize = 7.0;  // beside the word, pointing up or down
constexpr double kNameCentreY = 86.0, kNameHeight = 8.0;
constexpr double kUnitCentreY = 216.0, kUnitHeight = 8.0;

// The readout window: the readout's text box covers its interior exactly.
constexpr PixelSpan kReadoutWindow{168, 139, 233, 161};
constexpr double kReadoutUnitCentreY = 172.0, kReadoutUnitHeight = 6.0;

// --- Needle -----------------------------------------------------------------------------------
constexpr int kNeedleWidth = 140;
constexpr int kNeedleHeight = 15;
constexpr int kPivotX = 24;  // the pixel the host holds on the dial centre
constexpr int kPivotY = 7;

}  // namespace art::vsi
