// The temperature gauge's two needle callbacks, its only computation.
//
// Input:   the needle's own source (token 144), kept current by the host.
// Outputs: MainNeedleValue: degrees Celsius, 0 to 1200, which the host places through
//          MainNeedlePoints; SecondNeedleValue: the second needle's turn in degrees, 3.6 per degree
//          Celsius, 0 to 4320 (twelve turns).
#include "temperature.h"

#include "../framework/ieee_double.h"

namespace {

// A needle's rule: the host value times `factor`, held to 0 .. `upper_limit`.
struct HoldRule {
    double factor;
    double upper_limit;
};
constexpr HoldRule kMainNeedle = {.factor = 0.0525, .upper_limit = 1200.0};  // degrees Celsius
// 3.6 degrees of turn per degree Celsius: 3.6 x 0.0525 and 3.6 x 1200.
constexpr HoldRule kSecondNeedle = {.factor = 0.189, .upper_limit = 4320.0};
constexpr double kLowerLimit = 0.0;

// The rule the long way, for every input the high word below does not settle: zeros, tiny values,
// infinities, NaNs, and the one high word in which the upper limit falls. The upper test comes
// first, so that a NaN fails both tests and ends at the lower limit. Shared by both needles.
[[gnu::noinline, gnu::cold]] double HeldExactly(const HostVariable& source, const HoldRule& rule) {
    double product = ieee::ExactProduct(source.value, rule.factor);
    if (product > rule.upper_limit) return rule.upper_limit;
    if (!(product >= kLowerLimit)) return kLowerLimit;
    return product;
}

// The limits are fixed, so which inputs they hold is known from the input's high word alone, with
// no x87 work: rounding is monotonic, so the product exceeds the upper limit exactly for the inputs
// above the largest one whose product does not.
template <const HoldRule& rule>
double Held(const HostVariable& source) {
    // Positive inputs with a high word from kInRange up to, not including, kLimit have a product
    // that is a normal double between the limits: the product is the result.
    constexpr uint32_t kInRange = ieee::kLeastPlainExponent<rule.factor> << ieee::kExponentShift;
    constexpr uint32_t kLimit =
        ieee::HighWordOf(ieee::LargestWithProductAtMost<rule.factor, rule.upper_limit>());
    // Negative inputs from this high word on, infinity and NaNs included, have a product below zero
    // or none at all: the lower limit.
    constexpr uint32_t kNegative = ieee::kSignBit | kInRange;
    static_assert(kInRange < kLimit);

    uint32_t high = ieee::HighWord(source.value);
    // From above the limit's word up to infinity's: finite inputs with a product above the limit.
    if (high - (kLimit + 1) < ieee::kInfinityHighWord - (kLimit + 1)) return rule.upper_limit;
    if (high - kInRange < kLimit - kInRange) {
        ieee::HostWord host;
        if (host.RoundsLikeDoubles()) [[likely]] return source.value * rule.factor;
        ieee::DoubleWindow window(host);
        return window.Close(window.Enter(source.value) * rule.factor);
    }
    if (high >= kNegative) return kLowerLimit;
    return HeldExactly(source, rule);
}

}  // namespace

extern "C" {

double HOST_CALL MainNeedleValue(HostVariable* source) { return Held<kMainNeedle>(*source); }

double HOST_CALL SecondNeedleValue(HostVariable* source) { return Held<kSecondNeedle>(*source); }

}
