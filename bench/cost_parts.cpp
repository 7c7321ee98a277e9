#include "cost_parts.h"

#include "../framework/ieee_double.h"
#include "../framework/readout_format.h"

namespace {

constexpr double kFactor = 0.0525;
constexpr double kUpperLimit = 1200.0;
constexpr double kLowerLimit = 0.0;
constexpr double kDivisor = 16.0;
constexpr double kSixteenth = 0.0625;

double Held(double product) {
    if (product > kUpperLimit) return kUpperLimit;
    if (!(product >= kLowerLimit)) return kLowerLimit;
    return product;
}

double HOST_CALL Read(HostVariable* source) { return source->value; }

double HOST_CALL WordTest(HostVariable* source) {
    if (!ieee::RoundsLikeDoubles(ieee::HostControlWord())) return 0.0;
    return source->value;
}

double HOST_CALL Plain(HostVariable* source) { return source->value * kFactor; }

// Each limit test is an x87 compare read back through the status word (fnstsw): a Pentium has no
// compare that sets the flags directly.
double HOST_CALL PlainHeld(HostVariable* source) { return Held(source->value * kFactor); }

double HOST_CALL Window(HostVariable* source) {
    return ieee::AsDoubles([](double v) { return v; }, source->value);
}

double HOST_CALL WindowMultiply(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    return ieee::AsDoubles([tiny](double v) { return ieee::Multiply(v, kFactor, tiny); }, source->value);
}

// The temperature gauge's needle, as the module has it.
double HOST_CALL WindowMultiplyHeld(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    return ieee::AsDoubles([tiny](double v) { return Held(ieee::Multiply(v, kFactor, tiny)); },
                           source->value);
}

// The path an input below 2^-959 takes: scaled into the x87's own subnormal range and back.
double HOST_CALL WindowScaledMultiply(HostVariable* source) {
    return ieee::AsDoubles([](double v) { return ieee::Multiply(v, kFactor, true); }, source->value);
}

// The pressure readout's division, as the module has it.
double HOST_CALL WindowDivide(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    return ieee::AsDoubles([tiny](double v) { return ieee::Divide(v, kDivisor, tiny); }, source->value);
}

// The same division as a product with 1/16, which is exact at 53 and at 64 bits of precision for
// every result that stays normal: only a 24-bit word or a tiny input needs the window.
double HOST_CALL ExactSixteenth(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    uint16_t host_word = ieee::HostControlWord();
    if (!tiny && (host_word & ieee::kPrecision53)) return source->value * kSixteenth;
    return ieee::AsDoubles([tiny](double v) { return ieee::Divide(v, kDivisor, tiny); }, source->value);
}

char buffer[16];

double HOST_CALL Format(HostVariable* source) {
    FormatReadout(buffer, source->value, 5);
    return source->value;
}

}  // namespace

const CostPart kCostParts[kCostPartCount] = {
    {"read the value (the floor of a needle without service calls)", Read},
    {"read the host's word and test it (`ieee::HostControlWord`, `RoundsLikeDoubles`)", WordTest},
    {"plain multiply, no window", Plain},
    {"plain multiply and the two limit tests, no window", PlainHeld},
    {"`ieee::AsDoubles` around the read: a window, which switches only if the word needs it", Window},
    {"a window around `ieee::Multiply` (an input in range: the plain product)", WindowMultiply},
    {"a window around `ieee::Multiply` and the two limit tests (the temperature needles)", WindowMultiplyHeld},
    {"a window around the scaled `ieee::Multiply` (what an input below 2^-959 takes)", WindowScaledMultiply},
    {"a window around `ieee::Divide` by 16 (the pressure readout)", WindowDivide},
    {"the same division as an exact product with 1/16, windowed only at 24-bit precision", ExactSixteenth},
    {"`FormatReadout` of the value at width 5", Format},
};
