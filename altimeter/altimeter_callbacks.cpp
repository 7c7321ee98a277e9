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
// Sixteen is 2^4, so the division is exact (a shift of the exponent) for every normal result.
constexpr int kSixteenthsPerMillibarLog2 = 4;
static_assert(kSixteenthsPerMillibar == 1 << kSixteenthsPerMillibarLog2);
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

// Reads the altitude from the hand's own source, applies the units rule (which refreshes UnitsVar)
// and turns the metres into a hand angle at `degrees_per_metre`.
template <double degrees_per_metre>
double HandAngle(const HostVariable& source) {
    bool tiny = ieee::MayLeaveNormalRange(source.value);
    double altitude = source.value;
    bool metres = SelectsMetres(Refreshed(UnitsVar));
    return ieee::AsDoubles(
        [tiny, metres](double a) {
            double m = metres ? a : ieee::Multiply(a, kMetresPerFoot, tiny);
            return ieee::Multiply(m, degrees_per_metre, tiny) - kZeroAtTwelveOClock;
        },
        altitude);
}

}  // namespace

extern "C" {

double HOST_CALL ShortHandValue(HostVariable* source) {
    return HandAngle<kShortHandDegreesPerMetre>(*source);
}

double HOST_CALL LongHandValue(HostVariable* source) {
    return HandAngle<kLongHandDegreesPerMetre>(*source);
}

double HOST_CALL AltitudeText(uint32_t) {
    double altitude = Refreshed(AltitudeVar);
    bool tiny = ieee::MayLeaveNormalRange(AltitudeVar.value);
    double metres = altitude;
    if (!SelectsMetres(Refreshed(UnitsVar))) {
        metres = ieee::AsDoubles(
            [tiny](double a) { return ieee::Multiply(a, kMetresPerFoot, tiny); }, altitude);
    }
    FormatReadout(AltitudeReadout.text, metres, kAltitudeWidth);
    return metres;
}

double HOST_CALL PressureText(uint32_t) {
    double sixteenths = Refreshed(PressureVar);
    bool tiny = ieee::MayLeaveNormalRange(PressureVar.value);
    double millibars =
        tiny ? ieee::AsDoubles(
                   [](double s) { return ieee::Divide(s, kSixteenthsPerMillibar, true); }, sixteenths)
             : ieee::ScaleByPowerOfTwo(sixteenths, -kSixteenthsPerMillibarLog2);
    FormatReadout(PressureReadout.text, millibars, kPressureWidth);
    return millibars;
}

}
