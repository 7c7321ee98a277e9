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

// The module's units rule and division, with the framework's own primitives: the plain product
// where the host's word rounds like doubles and the altitude keeps it normal, else the product in a
// window; the division by 16 as a lower exponent where the quotient is a normal double.
double Metres() {
    double altitude = Refreshed(Bench.altitude);
    bool plain = ieee::ProductsStayNormal<kMetresPerFoot>(Bench.altitude.value);
    double selector = Refreshed(Bench.units);
    if (__builtin_bit_cast(uint64_t, selector) == __builtin_bit_cast(uint64_t, kMetricSelector))
        return altitude;
    if (!plain) return ieee::ExactProduct(altitude, kMetresPerFoot);
    ieee::HostWord host;
    if (host.RoundsLikeDoubles()) return altitude * kMetresPerFoot;
    ieee::DoubleWindow window(host);
    return window.Close(window.Enter(altitude) * kMetresPerFoot);
}

double Millibars() {
    Refreshed(Bench.pressure);
    uint32_t high = ieee::HighWord(Bench.pressure.value);
    uint32_t exponent = (high >> ieee::kExponentShift) & ieee::kExponentAllOnes;
    if (exponent - 5 < ieee::kExponentAllOnes - 5) {
        uint64_t bits = (uint64_t{high - (4u << ieee::kExponentShift)} << 32) |
                        ieee::LowWord(Bench.pressure.value);
        return __builtin_bit_cast(double, bits);
    }
    return ieee::ExactProduct(Bench.pressure.value, 1 / kSixteenthsPerMillibar);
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
