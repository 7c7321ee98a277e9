#include "candidate_callbacks.h"

#include "../framework/ieee_double.h"
#include "../framework/readout_format.h"
#include "host_word.h"

namespace {

constexpr double kMetresPerFoot = 0.3048;
constexpr double kShortHandDegreesPerMetre = 0.036;
constexpr double kLongHandDegreesPerMetre = 0.36;
constexpr double kZeroAtTwelveOClock = 90.0;
constexpr double kMetricSelector = 2.0;
constexpr double kMillibarsPerSixteenth = 0.0625;  // 1/16: a product with it is exact
constexpr double kSixteenthsPerMillibar = 16.0;
constexpr double kMainFactor = 0.0525;
constexpr double kMainUpperLimit = 1200.0;
constexpr double kSecondFactor = 0.189;
constexpr double kSecondUpperLimit = 4320.0;
constexpr double kLowerLimit = 0.0;
constexpr uint32_t kAltitudeWidth = 5;
constexpr uint32_t kPressureWidth = 4;

constexpr uint16_t kPrecisionAtLeast53 = 0x0200;  // set for 53-bit and for 64-bit precision

// Below 2^-959 a product with any of the gauges' factors (all 2^-10 or more) can leave the normal
// range; above it the x87's 53-bit rounding is the double's. Read from the record's high word in
// place, so the value is not moved through integer registers on its way to the x87.
constexpr uint32_t kLeastPlainExponent = 64;
bool MayGoSubnormal(const HostVariable& variable) {
    uint32_t high_word;
    __builtin_memcpy(&high_word, reinterpret_cast<const char*>(&variable.value) + 4, 4);
    return ((high_word >> 20) & 0x7FF) < kLeastPlainExponent;
}

uint16_t HostWord() { return HostControlWord(); }

bool RoundsLikeDoubles(uint16_t host_word) {
    return (host_word & (ieee::kPrecisionMask | ieee::kRoundingMask)) == ieee::kPrecision53;
}

// ieee::IeeeDouble with the host's word already read (and read as 16 bits).
template <class Computation>
double Switched(uint16_t host_word, Computation computation, double input) {
    uint16_t ieee_word = (host_word & ~(ieee::kPrecisionMask | ieee::kRoundingMask)) | ieee::kPrecision53;
    asm volatile("fldcw %0" : : "m"(ieee_word) : "memory");
    ieee::Pin(input);
    double result = computation(input);
    asm volatile("fldcw %1" : "+m"(result) : "m"(host_word) : "memory");
    return result;
}

// Runs `computation` in 53-bit, round-to-nearest arithmetic, switching only if the host's word
// does not give that already.
template <class Computation>
double AsDoubles(Computation computation, double input) {
    uint16_t host_word = HostWord();
    if (RoundsLikeDoubles(host_word)) return computation(input);
    return Switched(host_word, computation, input);
}

double Refreshed(HostVariable& variable) {
    BenchPanel().RefreshVariable(&variable);
    return variable.value;
}

bool SelectsMetres(double selector) {
    return __builtin_bit_cast(uint64_t, selector) == __builtin_bit_cast(uint64_t, kMetricSelector);
}

template <double kDegreesPerMetre>
double HandAngle(HostVariable* source) {
    bool tiny = MayGoSubnormal(*source);
    double altitude = source->value;
    bool metres = SelectsMetres(Refreshed(Bench.units));
    return AsDoubles(
        [tiny, metres](double a) {
            if (tiny) {
                double m = metres ? a : ieee::Multiply(a, kMetresPerFoot);
                return ieee::Multiply(m, kDegreesPerMetre) - kZeroAtTwelveOClock;
            }
            double m = metres ? a : a * kMetresPerFoot;
            return m * kDegreesPerMetre - kZeroAtTwelveOClock;
        },
        altitude);
}

template <double kFactor, double kUpperLimit>
double Held(HostVariable* source) {
    bool tiny = MayGoSubnormal(*source);
    return AsDoubles(
        [tiny](double v) {
            double product = tiny ? ieee::Multiply(v, kFactor) : v * kFactor;
            if (product > kUpperLimit) return kUpperLimit;
            if (!(product >= kLowerLimit)) return kLowerLimit;
            return product;
        },
        source->value);
}

}  // namespace

namespace candidate {

double HOST_CALL ShortHandValue(HostVariable* source) {
    return HandAngle<kShortHandDegreesPerMetre>(source);
}

double HOST_CALL LongHandValue(HostVariable* source) {
    return HandAngle<kLongHandDegreesPerMetre>(source);
}

double HOST_CALL AltitudeText(uint32_t) {
    BenchPanel().RefreshVariable(&Bench.altitude);
    bool tiny = MayGoSubnormal(Bench.altitude);
    double altitude = Bench.altitude.value;
    double metres = altitude;
    if (!SelectsMetres(Refreshed(Bench.units)))
        metres = AsDoubles(
            [tiny](double a) { return tiny ? ieee::Multiply(a, kMetresPerFoot) : a * kMetresPerFoot; },
            altitude);
    FormatReadout(Bench.altitude_text, metres, kAltitudeWidth);
    return metres;
}

double HOST_CALL PressureText(uint32_t) {
    BenchPanel().RefreshVariable(&Bench.pressure);
    bool tiny = MayGoSubnormal(Bench.pressure);
    double sixteenths = Bench.pressure.value;
    uint16_t host_word = HostWord();
    double millibars;
    if (!tiny && (host_word & kPrecisionAtLeast53))
        millibars = sixteenths * kMillibarsPerSixteenth;  // exact: no rounding, whatever the mode
    else
        millibars = Switched(
            host_word, [](double s) { return ieee::Divide(s, kSixteenthsPerMillibar); }, sixteenths);
    FormatReadout(Bench.pressure_text, millibars, kPressureWidth);
    return millibars;
}

double HOST_CALL MainNeedleValue(HostVariable* source) {
    return Held<kMainFactor, kMainUpperLimit>(source);
}

double HOST_CALL SecondNeedleValue(HostVariable* source) {
    return Held<kSecondFactor, kSecondUpperLimit>(source);
}

}  // namespace candidate
