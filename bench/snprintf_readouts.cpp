#include "snprintf_readouts.h"

#include <stdio.h>

#include "../framework/ieee_double.h"

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kSixteenthsPerMillibar = 16.0;
constexpr double kMetricSelector = 2.0;

// The field and its zero byte: snprintf writes no more, whatever the value.
constexpr unsigned kAltitudeBuffer = 6;
constexpr unsigned kPressureBuffer = 5;

double Refreshed(HostVariable& variable) {
    BenchPanel().RefreshVariable(&variable);
    return variable.value;
}

// The module's units rule and division, with the framework's own primitives: the division is a
// product with 1/16 where the host's word keeps a double's 53 bits (exact there), else the
// framework's division inside its window.
double Metres() {
    double altitude = Refreshed(Bench.altitude);
    bool tiny = ieee::MayLeaveNormalRange(Bench.altitude.value);
    double selector = Refreshed(Bench.units);
    if (__builtin_bit_cast(uint64_t, selector) == __builtin_bit_cast(uint64_t, kMetricSelector))
        return altitude;
    return ieee::AsDoubles([tiny](double a) { return ieee::Multiply(a, kMetresPerFoot, tiny); },
                           altitude);
}

double Millibars() {
    double sixteenths = Refreshed(Bench.pressure);
    bool tiny = ieee::MayLeaveNormalRange(Bench.pressure.value);
    if (!tiny) return ieee::ScaleByPowerOfTwo(sixteenths, -4);
    return ieee::AsDoubles(
        [tiny](double s) { return ieee::Divide(s, kSixteenthsPerMillibar, tiny); }, sixteenths);
}

}  // namespace

namespace snprintf_readouts {

double HOST_CALL AltitudeText(uint32_t) {
    double metres = Metres();
    snprintf(Bench.altitude_text, kAltitudeBuffer, "%5.0f", metres);
    return metres;
}

double HOST_CALL PressureText(uint32_t) {
    double millibars = Millibars();
    snprintf(Bench.pressure_text, kPressureBuffer, "%4.0f", millibars);
    return millibars;
}

double HOST_CALL AltitudeTextMsvcrt(uint32_t) {
    double metres = Metres();
    _snprintf(Bench.altitude_text, kAltitudeBuffer, "%5.0f", metres);
    return metres;
}

double HOST_CALL PressureTextMsvcrt(uint32_t) {
    double millibars = Millibars();
    _snprintf(Bench.pressure_text, kPressureBuffer, "%4.0f", millibars);
    return millibars;
}

}  // namespace snprintf_readouts
