#include "conventional_callbacks.h"

// The system's C runtime (msvcrt.dll), as a gauge of the host's era would call it, rather than the
// toolchain's own printf family.
#include <stdio.h>

namespace {

double Metres(double altitude) {
    BenchPanel().RefreshVariable(&Bench.units);
    return Bench.units.value == 2.0 ? altitude : altitude * 0.3048;
}

double Held(double value, double upper) {
    if (value > upper) return upper;
    if (!(value >= 0.0)) return 0.0;
    return value;
}

}  // namespace

namespace conventional {

double HOST_CALL ShortHandValue(HostVariable* source) { return Metres(source->value) * 0.036 - 90.0; }

double HOST_CALL LongHandValue(HostVariable* source) { return Metres(source->value) * 0.36 - 90.0; }

double HOST_CALL AltitudeText(uint32_t) {
    BenchPanel().RefreshVariable(&Bench.altitude);
    double metres = Metres(Bench.altitude.value);
    sprintf(Bench.altitude_text, "%5.0f", metres);
    return metres;
}

double HOST_CALL PressureText(uint32_t) {
    BenchPanel().RefreshVariable(&Bench.pressure);
    double millibars = Bench.pressure.value / 16.0;
    sprintf(Bench.pressure_text, "%4.0f", millibars);
    return millibars;
}

double HOST_CALL MainNeedleValue(HostVariable* source) { return Held(source->value * 0.0525, 1200.0); }

double HOST_CALL SecondNeedleValue(HostVariable* source) { return Held(source->value * 0.189, 4320.0); }

}  // namespace conventional
