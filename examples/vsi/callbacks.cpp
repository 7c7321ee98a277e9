// The vertical speed indicator's two callbacks, its only computation.
//
// Inputs:  the pointer's own source and VerticalSpeedVar (both token 96): vertical speed in metres
//          per second, climb positive. The host keeps the source current; the readout refreshes
//          the variable.
// Outputs: the pointer's turn in degrees, clockwise from the needle bitmap's own direction (+x):
//          180 (9 o'clock, the dial's 0) at 0, 0.085 more per foot per minute, held at 2000 ft/min
//          either way (350 and 10 degrees, either side of 3 o'clock); a NaN rests it at 0.
//          The readout: the vertical speed in whole feet per minute, "%5.0f".
#include "gauge.h"

#include "framework/ieee_double.h"
#include "framework/readout_format.h"

namespace {

constexpr double kFeetPerMinutePerMetrePerSecond = 60.0 / 0.3048;
constexpr double kDegreesPerFootPerMinute = 0.085;
constexpr double kZeroDegrees = 180.0;
constexpr double kFullScale = 2000.0;      // feet per minute, climb or descent
constexpr uint32_t kReadoutWidth = 5;      // "%5.0f", the readout's char_count

}  // namespace

extern "C" {

double HOST_CALL PointerValue(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    return ieee::AsDoubles(
        [tiny](double metres_per_second) {
            double fpm = ieee::Multiply(metres_per_second, kFeetPerMinutePerMetrePerSecond, tiny);
            if (fpm > kFullScale) fpm = kFullScale;
            if (fpm < -kFullScale) fpm = -kFullScale;
            if (!(fpm >= -kFullScale)) fpm = 0.0;  // only a NaN is left to fail this
            return ieee::Multiply(fpm, kDegreesPerFootPerMinute, tiny) + kZeroDegrees;
        },
        source->value);
}

double HOST_CALL ReadoutText(uint32_t) {
    Panel().RefreshVariable(&VerticalSpeedVar);
    bool tiny = ieee::MayLeaveNormalRange(VerticalSpeedVar.value);
    double fpm = ieee::AsDoubles(
        [tiny](double metres_per_second) {
            return ieee::Multiply(metres_per_second, kFeetPerMinutePerMetrePerSecond, tiny);
        },
        VerticalSpeedVar.value);
    FormatReadout(Readout.text, fpm, kReadoutWidth);
    return fpm;
}

}
