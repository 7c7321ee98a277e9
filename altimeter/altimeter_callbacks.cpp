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
// Sixteen is 2^4: dividing by it only lowers the exponent, exactly, for every normal result.
constexpr uint32_t kSixteenthsPerMillibarLog2 = 4;
static_assert(kSixteenthsPerMillibar == 1 << kSixteenthsPerMillibarLog2);
constexpr double kMetricSelector = 2.0;

constexpr uint32_t kAltitudeWidth = 5;  // "%5.0f"
constexpr uint32_t kPressureWidth = 4;  // "%4.0f"

// The selector means metres only when all 64 bits are those of 2.0: no tolerance, and a NaN is feet.
// Compared as two words, where the value lies: no x87 compare and no status word to read back.
bool SelectsMetres(const double& selector) {
    constexpr uint64_t kMetric = __builtin_bit_cast(uint64_t, kMetricSelector);
    return ((ieee::LowWord(selector) ^ static_cast<uint32_t>(kMetric)) |
            (ieee::HighWord(selector) ^ static_cast<uint32_t>(kMetric >> 32))) == 0;
}

double Refreshed(HostVariable& variable) {
    Panel().RefreshVariable(&variable);
    return variable.value;
}

// Reads the altitude from the hand's own source, applies the units rule (which refreshes UnitsVar)
// and turns the metres into a hand angle at `degrees_per_metre`. Only the host's word decides the
// path: the offset of 90 degrees hides whatever the products of a tiny altitude come to, so the
// plain arithmetic is exact for every altitude, zeros, subnormals, infinities and NaNs included
// (HandValue checks that for each rate).
//
// The two hands differ only in their rate, so this body is in the module once: each hand's
// callback puts its rate's address in a register (regparm) and jumps here, leaving the host's
// argument where the host put it, and this routine removes that argument as a host call does.
// The body and the two entries start on 16 bytes (kHandEntry): compiled for size, nothing would
// be aligned, and the hands measured up to a tenth slower where their code fell across the
// blocks the processor fetches.
constexpr int kHandEntry = 16;
[[gnu::regparm(1), gnu::noinline, gnu::aligned(kHandEntry)]] double HOST_CALL
HandAngle(const double& degrees_per_metre, const HostVariable& source) {
    double altitude = source.value;
    bool metres = SelectsMetres(Refreshed(UnitsVar));
    auto angle = [metres, &degrees_per_metre](double a) {
        double m = metres ? a : a * kMetresPerFoot;
        return m * degrees_per_metre - kZeroAtTwelveOClock;
    };
    ieee::HostWord host;
    if (host.RoundsLikeDoubles()) [[likely]] return angle(altitude);
    ieee::DoubleWindow window(host);
    return window.Close(angle(window.Enter(altitude)));
}

template <const double& degrees_per_metre>
double HandValue(const HostVariable& source) {
    static_assert(ieee::kOffsetHidesTinyProducts<-kZeroAtTwelveOClock, kMetresPerFoot, degrees_per_metre>);
    return HandAngle(degrees_per_metre, source);
}

// Sixteenths to millibars, exact under any host word for an input whose quotient is a normal
// double: the exponent goes down by four, the significand stays as it is. The quotient is written
// to `millibars` as two words, which the readout then reads as words: a double built in registers
// and loaded onto the x87 from two word stores would wait for both stores to reach the cache.
void Millibars(const double& sixteenths, double& millibars) {
    constexpr uint32_t kLeast = kSixteenthsPerMillibarLog2 + 1;
    uint32_t high = ieee::HighWord(sixteenths);
    uint32_t exponent = (high >> ieee::kExponentShift) & ieee::kExponentAllOnes;
    if (exponent - kLeast < ieee::kExponentAllOnes - kLeast) [[likely]] {
        uint32_t words[2] = {ieee::LowWord(sixteenths),
                             high - (kSixteenthsPerMillibarLog2 << ieee::kExponentShift)};
        __builtin_memcpy(&millibars, words, sizeof millibars);
        return;
    }
    // Zeros, subnormal quotients, infinities and NaNs.
    millibars = ieee::ExactProduct(sixteenths, 1 / kSixteenthsPerMillibar);
}

}  // namespace

extern "C" {

[[gnu::aligned(kHandEntry)]] double HOST_CALL ShortHandValue(HostVariable* source) {
    return HandValue<kShortHandDegreesPerMetre>(*source);
}

[[gnu::aligned(kHandEntry)]] double HOST_CALL LongHandValue(HostVariable* source) {
    return HandValue<kLongHandDegreesPerMetre>(*source);
}

double HOST_CALL AltitudeText(uint32_t) {
    double altitude = Refreshed(AltitudeVar);
    bool plain = ieee::ProductsStayNormal<kMetresPerFoot>(AltitudeVar.value);
    double metres = altitude;
    if (!SelectsMetres(Refreshed(UnitsVar))) {
        ieee::HostWord host;
        if (!plain) [[unlikely]] {
            metres = ieee::ExactProduct(altitude, kMetresPerFoot);
        } else if (host.RoundsLikeDoubles()) [[likely]] {
            metres = altitude * kMetresPerFoot;
        } else {
            ieee::DoubleWindow window(host);
            metres = window.Close(window.Enter(altitude) * kMetresPerFoot);
        }
    }
    FormatReadout(AltitudeReadout.text, metres, kAltitudeWidth);
    return metres;
}

double HOST_CALL PressureText(uint32_t) {
    Panel().RefreshVariable(&PressureVar);
    double millibars;
    Millibars(PressureVar.value, millibars);
    FormatReadout(PressureReadout.text, millibars, kPressureWidth);
    return millibars;
}

}
