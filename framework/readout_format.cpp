#include "readout_format.h"

namespace {

constexpr uint32_t kPowersOfTen[] = {1,      10,      100,      1000,      10000,
                                     100000, 1000000, 10000000, 100000000, 1000000000};

constexpr int kExponentBias = 1023;
constexpr int kFractionBits = 52;
constexpr uint64_t kFractionMask = (uint64_t{1} << kFractionBits) - 1;
constexpr uint64_t kSignBit = uint64_t{1} << 63;
constexpr uint32_t kExponentAllOnes = 0x7FF;

// |value| rounded to a whole number, halfway cases away from zero, for |value| < 2^31.
uint32_t RoundHalfAway(uint64_t magnitude_bits) {
    int exponent = static_cast<int>(magnitude_bits >> kFractionBits);
    if (exponent < kExponentBias - 1) return 0;  // below 0.5, subnormals and zero included
    uint64_t significand = (magnitude_bits & kFractionMask) | (uint64_t{1} << kFractionBits);
    // The value is significand * 2^-shift; shift is 22..53 in the range this is called for.
    int shift = kExponentBias + kFractionBits - exponent;
    uint64_t half = uint64_t{1} << (shift - 1);
    return static_cast<uint32_t>((significand + half) >> shift);
}

// "00" to "99": the digits go out two at a time, halving the chain of dependent divisions.
struct DigitPairs {
    char text[200];
};
constexpr DigitPairs kDigitPairs = [] {
    DigitPairs pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs.text[2 * i] = static_cast<char>('0' + i / 10);
        pairs.text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return pairs;
}();

void Fill(char* out, uint32_t width, char c) {
    for (uint32_t i = 0; i < width; ++i) out[i] = c;
    out[width] = '\0';
}

}  // namespace

void FormatReadout(char* out, double value, uint32_t width) {
    uint64_t bits = __builtin_bit_cast(uint64_t, value);
    bool negative = (bits & kSignBit) != 0;
    uint64_t magnitude_bits = bits & ~kSignBit;
    uint32_t exponent = static_cast<uint32_t>(magnitude_bits >> kFractionBits);

    // A negative number gives one of the characters to its sign.
    uint32_t largest = kPowersOfTen[negative ? width - 1 : width] - 1;
    bool beyond_integer_range = exponent >= kExponentBias + 31;  // |value| >= 2^31, NaN, infinity
    uint32_t rounded = beyond_integer_range ? 0 : RoundHalfAway(magnitude_bits);
    if (exponent == kExponentAllOnes || beyond_integer_range || rounded > largest) {
        Fill(out, width, kReadoutOverflowFill);
        return;
    }

    uint32_t pos = width;
    out[pos] = '\0';
    while (rounded >= 100) {
        uint32_t pair = rounded % 100;
        rounded /= 100;
        out[--pos] = kDigitPairs.text[2 * pair + 1];
        out[--pos] = kDigitPairs.text[2 * pair];
    }
    if (rounded >= 10) {
        out[--pos] = kDigitPairs.text[2 * rounded + 1];
        out[--pos] = kDigitPairs.text[2 * rounded];
    } else {
        out[--pos] = static_cast<char>('0' + rounded);
    }
    if (negative) out[--pos] = '-';
    while (pos != 0) out[--pos] = ' ';
}
