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

// For comparison: the product without the word test or a window, which is what a callback costs
// that trusts the host to round to 53 bits.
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

// The division in a window every time: what the pressure readout does only under a 24-bit word or
// for a tiny input.
double HOST_CALL WindowDivide(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    return ieee::AsDoubles([tiny](double v) { return ieee::Divide(v, kDivisor, tiny); }, source->value);
}

// The pressure readout's division, as the module has it: fscale by -4, which precision control
// does not round (it rounds only additions, subtractions, products, quotients and square roots), so
// it is exact for every input that is not tiny, under any control word, with no switch. Tiny inputs
// take the division in a window.
double HOST_CALL PressureDivision(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    if (!tiny) return ieee::ScaleByPowerOfTwo(source->value, -4);
    return ieee::AsDoubles([tiny](double v) { return ieee::Divide(v, kDivisor, tiny); }, source->value);
}

// For comparison: the division as a product with 1/16, exact without a switch only where the word
// keeps a double's 53 bits; under a 24-bit word it must switch and divide in the window.
double HOST_CALL ProductSixteenth(HostVariable* source) {
    bool tiny = ieee::MayLeaveNormalRange(source->value);
    if (!tiny && (ieee::HostControlWord() & ieee::kPrecision53)) return source->value * kSixteenth;
    return ieee::AsDoubles([tiny](double v) { return ieee::Divide(v, kDivisor, tiny); }, source->value);
}

char buffer[16];

double HOST_CALL Format(HostVariable* source) {
    FormatReadout(buffer, source->value, 5);
    return source->value;
}

// The pressure readout's computation whole, as the module has it, without its service call.
double HOST_CALL PressureComputation(HostVariable* source) {
    double millibars = PressureDivision(source);
    FormatReadout(buffer, millibars, 4);
    return millibars;
}

}  // namespace

const CostPart kCostParts[kCostPartCount] = {
    {"read the value (the floor of a needle without service calls)", Read},
    {"read the host's word and test it (`ieee::HostControlWord`, `RoundsLikeDoubles`), as every window does", WordTest},
    {"for comparison: a plain multiply, no word test (exact only if the host rounds to 53 bits)", Plain},
    {"for comparison: a plain multiply and the two limit tests, no word test", PlainHeld},
    {"`ieee::AsDoubles` around the read: the word test, and the switch only if the word needs it", Window},
    {"`ieee::AsDoubles` around `ieee::Multiply` (an input in range: the plain product)", WindowMultiply},
    {"`ieee::AsDoubles` around `ieee::Multiply` and the two limit tests (the temperature needles)", WindowMultiplyHeld},
    {"`ieee::AsDoubles` around the scaled `ieee::Multiply` (what an input below 2^-959 takes)", WindowScaledMultiply},
    {"`ieee::AsDoubles` around `ieee::Divide` by 16 (what the pressure readout takes at 24-bit precision or for a tiny input)", WindowDivide},
    {"the pressure readout's division: `fscale` by -4 (`ieee::ScaleByPowerOfTwo`), which precision control does not round: no switch under any word", PressureDivision},
    {"for comparison: the division as a product with 1/16 where the word keeps 53 bits, else the division in a window", ProductSixteenth},
    {"`FormatReadout` of the value at width 5", Format},
    {"the pressure readout's division and `FormatReadout` at width 4: its computation whole, as the module has it", PressureComputation},
};
