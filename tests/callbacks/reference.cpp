/*
 * Works out in plain double arithmetic what the tests expect from callbacks and readouts. Numbers
 * are returned as bit patterns, so callers can compare them exactly, signed zeros included. The
 * altitude functions share one conversion to metres and the two needles share one clamp.
 */
#include "reference.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace reference {

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

double FromBits(uint64_t bits) {
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool IsNan(uint64_t bits) { return (bits & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull; }

namespace {
double MetresOf(double altitude, double units) {
    // Comparing bits lets exactly 2.0 through and nothing else; NaN counts as feet.
    return Bits(units) == Bits(2.0) ? altitude : altitude * 0.3048;
}
double Held(double value, double factor, double upper) {
    double product = value * factor;
    if (product > upper) return upper;
    // The negated test sends NaN to 0.0 along with negatives, while -0.0 passes unchanged.
    if (!(product >= 0.0)) return 0.0;
    return product;
}
}  // namespace

uint64_t Metres(double altitude, double units) { return Bits(MetresOf(altitude, units)); }
uint64_t ShortHand(double altitude, double units) {
    return Bits(MetresOf(altitude, units) * 0.036 - 90.0);
}
uint64_t LongHand(double altitude, double units) {
    return Bits(MetresOf(altitude, units) * 0.36 - 90.0);
}
uint64_t Millibars(double sixteenths) { return Bits(sixteenths / 16.0); }
uint64_t Products(double value, const double* factors, int count) {
    for (int i = 0; i < count; ++i) value = value * factors[i];
    return Bits(value);
}
uint64_t MainNeedle(double host_value) { return Bits(Held(host_value, 0.0525, 1200.0)); }
uint64_t SecondNeedle(double host_value) { return Bits(Held(host_value, 0.189, 4320.0)); }

std::string Readout(double value, int width) {
    std::string stars(width, '*');
    if (!std::isfinite(value)) return stars;
    // The largest double has 309 digits, so 512 bytes are enough.
    char text[512];
    // Rounded first because printf would turn 2.5 into 2, not 3.
    std::snprintf(text, sizeof text, "%*.0f", width, std::round(value));
    return static_cast<int>(std::strlen(text)) > width ? stars : std::string(text);
}

}  // namespace reference
