#include "cost_parts.h"

#include <stdint.h>

#include "../framework/ieee_double.h"
#include "host_word.h"

namespace {

constexpr double kFactor = 0.3048;
constexpr double kSecondFactor = 0.036;
constexpr double kOffset = 90.0;

double HOST_CALL Read(HostVariable* source) { return source->value; }

double HOST_CALL SwitchOnly(HostVariable* source) {
    return ieee::IeeeDouble([](double v) { return v; }, source->value);
}

double HOST_CALL PlainMultiplySwitched(HostVariable* source) {
    return ieee::IeeeDouble([](double v) { return v * kFactor; }, source->value);
}

double HOST_CALL ScaledMultiplyUnswitched(HostVariable* source) {
    return ieee::Multiply(source->value, kFactor);
}

double HOST_CALL ScaledMultiplySwitched(HostVariable* source) {
    return ieee::IeeeDouble([](double v) { return ieee::Multiply(v, kFactor); }, source->value);
}

// The factor handed in as an input of the window, as the altimeter's HandAngle and the temperature
// gauge's Held do: pinned, it is built on the stack from two 32-bit stores and loaded back whole.
double HOST_CALL ScaledMultiplySwitchedFactorPinned(HostVariable* source) {
    return ieee::IeeeDouble([](double v, double f) { return ieee::Multiply(v, f); }, source->value,
                            kFactor);
}

double HOST_CALL TwoScaledMultipliesOneWindow(HostVariable* source) {
    return ieee::IeeeDouble(
        [](double v) { return ieee::Multiply(ieee::Multiply(v, kFactor), kSecondFactor) - kOffset; },
        source->value);
}

// What the altimeter's hands do with an altitude in feet: the units rule and the angle, each in a
// window of its own.
double HOST_CALL TwoScaledMultipliesTwoWindows(HostVariable* source) {
    double metres = ieee::IeeeDouble([](double v) { return ieee::Multiply(v, kFactor); }, source->value);
    return ieee::IeeeDouble([](double m) { return ieee::Multiply(m, kSecondFactor) - kOffset; }, metres);
}

double HOST_CALL HostWordTested(HostVariable* source) {
    if ((HostControlWord() & 0x0F00) != 0x0200) return 0.0;
    return source->value;
}

// ieee::IeeeDouble with the host's word read as 16 bits.
double HOST_CALL SwitchOnlyNarrowRead(HostVariable* source) {
    uint16_t host_word = HostControlWord();
    uint16_t ieee_word = (host_word & ~(ieee::kPrecisionMask | ieee::kRoundingMask)) | ieee::kPrecision53;
    asm volatile("fldcw %0" : : "m"(ieee_word) : "memory");
    double value = source->value;
    ieee::Pin(value);
    asm volatile("fldcw %1" : "+m"(value) : "m"(host_word) : "memory");
    return value;
}

double HOST_CALL PlainMultiplyUnswitched(HostVariable* source) { return source->value * kFactor; }

// The temperature gauge's limits after a plain product: each test is an x87 compare read back
// through the status word (fnstsw), as a Pentium has no compare that sets the flags directly.
double HOST_CALL PlainMultiplyHeldUnswitched(HostVariable* source) {
    double product = source->value * kFactor;
    if (product > 1200.0) return 1200.0;
    if (!(product >= 0.0)) return 0.0;
    return product;
}

double HOST_CALL TwoPlainMultipliesOneWindow(HostVariable* source) {
    return ieee::IeeeDouble([](double v) { return v * kFactor * kSecondFactor - kOffset; },
                            source->value);
}

}  // namespace

const CostPart kCostParts[kCostPartCount] = {
    {"read the value (the floor)", Read},
    {"read the host's word (`fnstcw`, 16-bit load) and test it, no switch", HostWordTested},
    {"plain multiply, not switched", PlainMultiplyUnswitched},
    {"plain multiply and the two limit tests, not switched", PlainMultiplyHeldUnswitched},
    {"switch and restore around the read (`ieee::IeeeDouble`)", SwitchOnly},
    {"the same, with the host's word read by a 16-bit load", SwitchOnlyNarrowRead},
    {"plain multiply, switched", PlainMultiplySwitched},
    {"scaled multiply (`ieee::Multiply`), not switched", ScaledMultiplyUnswitched},
    {"scaled multiply, switched", ScaledMultiplySwitched},
    {"scaled multiply, switched, factor passed in as a pinned input", ScaledMultiplySwitchedFactorPinned},
    {"two scaled multiplies, one window", TwoScaledMultipliesOneWindow},
    {"two scaled multiplies, two windows (the hands in feet)", TwoScaledMultipliesTwoWindows},
    {"two plain multiplies, one window", TwoPlainMultipliesOneWindow},
};
