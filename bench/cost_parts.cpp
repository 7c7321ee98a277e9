#include "cost_parts.h"

#include "../framework/ieee_double.h"
#include "../framework/readout_format.h"

namespace {

constexpr double kFactor = 0.0525;
constexpr double kUpperLimit = 1200.0;
constexpr double kLowerLimit = 0.0;
constexpr double kSixteenth = 0.0625;

double Held(double product) {
    if (product > kUpperLimit) return kUpperLimit;
    if (!(product >= kLowerLimit)) return kLowerLimit;
    return product;
}

double HOST_CALL Read(HostVariable* source) { return source->value; }

double HOST_CALL WordTest(HostVariable* source) {
    if (!ieee::HostRoundsLikeDoubles()) return 0.0;
    return source->value;
}

// What a conventional build does: the product, exact only if the host rounds to 53 bits.
double HOST_CALL Plain(HostVariable* source) { return source->value * kFactor; }

// The conventional temperature needle. Each limit test is an x87 compare read back through the
// status word (fnstsw): a Pentium has no compare that sets the flags directly.
double HOST_CALL PlainHeld(HostVariable* source) { return Held(source->value * kFactor); }

// The module's needle for an input in range: the limits decided from the high word with integer
// compares, then the word test and the plain product.
double HOST_CALL BitsThenPlain(HostVariable* source) {
    constexpr uint32_t kInRange = ieee::kLeastPlainExponent<kFactor> << ieee::kExponentShift;
    constexpr uint32_t kLimit = ieee::HighWordOf(ieee::LargestWithProductAtMost<kFactor, kUpperLimit>());
    uint32_t high = ieee::HighWord(source->value);
    if (high - kInRange < kLimit - kInRange) {
        ieee::HostWord host;
        if (host.RoundsLikeDoubles()) return source->value * kFactor;
        ieee::DoubleWindow window(host);
        return window.Close(window.Enter(source->value) * kFactor);
    }
    if (high - (kLimit + 1) < ieee::kInfinityHighWord - (kLimit + 1)) return kUpperLimit;
    return kLowerLimit;
}

// The switch to 53 bits and back, around the read alone and around the product: what the exact
// path costs under every host word.
double HOST_CALL Window(HostVariable* source) {
    ieee::HostWord host;
    ieee::DoubleWindow window(host);
    return window.Close(window.Enter(source->value));
}

double HOST_CALL WindowProduct(HostVariable* source) {
    ieee::HostWord host;
    ieee::DoubleWindow window(host);
    return window.Close(window.Enter(source->value) * kFactor);
}

// The temperature needles' exact path whole: the scaled product in a window, then the limit tests.
double HOST_CALL WindowScaledHeld(HostVariable* source) { return Held(ieee::ExactProduct(source->value, kFactor)); }

// The pressure readout's division, as the module has it: four off the exponent in the high word,
// exact for every quotient in the normal range, with no x87 work and no switch.
double DividedBySixteen(const double& sixteenths) {
    uint32_t high = ieee::HighWord(sixteenths);
    uint32_t exponent = (high >> ieee::kExponentShift) & ieee::kExponentAllOnes;
    if (exponent - 5 < ieee::kExponentAllOnes - 5) {
        uint64_t bits = (uint64_t{high - (4u << ieee::kExponentShift)} << 32) | ieee::LowWord(sixteenths);
        return __builtin_bit_cast(double, bits);
    }
    return ieee::ExactProduct(sixteenths, kSixteenth);
}

// The quotient goes to memory, as the readout keeps it for FormatReadout, and the routine returns
// its input: loading a double straight back from the two words just stored would time the store
// forwarding that the readout, formatting first, does not wait for. (`pressure_quotient` is
// declared in cost_parts.h, so no store to it can be dropped.)

double HOST_CALL PressureDivision(HostVariable* source) {
    pressure_quotient = DividedBySixteen(source->value);
    return source->value;
}

// For comparison: the division as the x87's fscale by -4, which precision control does not round
// (exact for every quotient in the normal range, under any word, with no switch).
double HOST_CALL FscaleDivision(HostVariable* source) {
    double quotient;
    asm("fscale" : "=t"(quotient) : "0"(source->value), "u"(-4.0));
    pressure_quotient = quotient;
    return source->value;
}

char buffer[16];

double HOST_CALL Format(HostVariable* source) {
    FormatReadout(buffer, source->value, 5);
    return source->value;
}

// The pressure readout's computation whole, as the module has it, without its service call.
double HOST_CALL PressureComputation(HostVariable* source) {
    double millibars = DividedBySixteen(source->value);
    FormatReadout(buffer, millibars, 4);
    return millibars;
}

}  // namespace

double pressure_quotient;

const CostPart kCostParts[kCostPartCount] = {
    {"read the value (the floor of a needle without service calls)", Read},
    {"read the host's word and test it (`ieee::HostRoundsLikeDoubles`: one store, one compare)", WordTest},
    {"conventional: a plain multiply, no word test (exact only if the host rounds to 53 bits)", Plain},
    {"conventional: a plain multiply and the two limit tests (the conventional temperature needle)", PlainHeld},
    {"the limits from the input's high word, the word test and the product, plain or where the word needs it in a window (the module's temperature needle in range)", BitsThenPlain},
    {"`ieee::DoubleWindow` around the read: the switch to 53 bits and back", Window},
    {"`ieee::DoubleWindow` around the plain multiply (what the exact path adds under any word)", WindowProduct},
    {"`ieee::DoubleWindow` around `ieee::ScaledProduct` and the limit tests (the temperature needles' exact path)", WindowScaledHeld},
    {"the pressure readout's division, the quotient stored: four off the exponent in the high word, no x87 work", PressureDivision},
    {"for comparison: the division as `fscale` by -4, the quotient stored", FscaleDivision},
    {"`FormatReadout` of the value at width 5", Format},
    {"the pressure readout's division and `FormatReadout` at width 4: its computation whole, as the module has it", PressureComputation},
};
