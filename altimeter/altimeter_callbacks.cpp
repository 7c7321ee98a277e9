// The altimeter's four callbacks, its only computation.
//
// Inputs:  AltitudeVar (token 74): altitude, in feet unless UnitsVar holds exactly 2.0;
//          UnitsVar (token 335): units selector, 2.0 for metres;
//          PressureVar (token 342): pressure setting in sixteenths of a millibar;
//          each hand's own source (token 74), kept current by the host.
// Outputs: hand angles in degrees, clockwise, 0 along the bitmap (pointing right), so -90 is
//          12 o'clock; never reduced to one turn. Readouts "%5.0f" metres and "%4.0f" millibars.
#include "altimeter.h"

#include "../framework/ieee_double.h"
#include "../framework/readout_format.h"

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kShortHandDegreesPerMetre = 0.036;  // one turn per 10,000 m
constexpr double kLongHandDegreesPerMetre = 0.36;    // one turn per 1,000 m
constexpr double kZeroAtTwelveOClock = 90.0;
constexpr double kSixteenthsPerMillibar = 16.0;
constexpr double kMetricSelector = 2.0;

constexpr uint32_t kAltitudeWidth = 5;  // "%5.0f"
constexpr uint32_t kPressureWidth = 4;  // "%4.0f"

// The selector means metres only when all 64 bits are those of 2.0: no tolerance, and a NaN is feet.
bool SelectsMetres(double selector) {
    return __builtin_bit_cast(uint64_t, selector) == __builtin_bit_cast(uint64_t, kMetricSelector);
}

double Refreshed(HostVariable& variable) {
    Panel().RefreshVariable(&variable);
    return variable.value;
}

// Applies the units rule to an altitude just read; refreshes UnitsVar to do so.
double Metres(double altitude) {
    if (SelectsMetres(Refreshed(UnitsVar))) return altitude;
    return ieee::IeeeDouble([](double a) { return ieee::Multiply(a, kMetresPerFoot); }, altitude);
}

double HandAngle(double metres, double degrees_per_metre) {
    return ieee::IeeeDouble(
        [](double m, double rate) { return ieee::Multiply(m, rate) - kZeroAtTwelveOClock; }, metres,
        degrees_per_metre);
}

}  // namespace

extern "C" {

double HOST_CALL ShortHandValue(HostVariable* source) {
    return HandAngle(Metres(source->value), kShortHandDegreesPerMetre);
}

double HOST_CALL LongHandValue(HostVariable* source) {
    return HandAngle(Metres(source->value), kLongHandDegreesPerMetre);
}

double HOST_CALL AltitudeText(uint32_t) {
    double metres = Metres(Refreshed(AltitudeVar));
    FormatReadout(AltitudeReadout.text, metres, kAltitudeWidth);
    return metres;
}

double HOST_CALL PressureText(uint32_t) {
    double millibars = ieee::IeeeDouble(
        [](double sixteenths) { return ieee::Divide(sixteenths, kSixteenthsPerMillibar); },
        Refreshed(PressureVar));
    FormatReadout(PressureReadout.text, millibars, kPressureWidth);
    return millibars;
}

}
