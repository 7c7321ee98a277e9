#include "readout_format.h"

#include "ieee_double.h"

namespace {

// The largest whole number that `digits` characters show.
constexpr uint32_t kLargestShown[] = {0,      9,       99,       999,       9999,
                                      99999,  999999,  9999999,  99999999,  999999999};

constexpr uint32_t kFractionHighMask = 0xFFFFF;  // the fraction's top 20 bits, in the high word
constexpr uint32_t kImplicitOne = 0x100000;      // the significand's leading 1, above them
// Biased exponents: below kHalf the value is below 0.5; below kHighWordOnly the whole number and
// the half below it are all in the high word; from kTooLarge on the value is 2^30 or more, which
// no width shows (and infinities and NaNs).
constexpr uint32_t kHalf = ieee::kExponentBias - 1;
constexpr uint32_t kHighWordOnly = ieee::kExponentBias + 20;
constexpr uint32_t kTooLarge = ieee::kExponentBias + 30;

// |value| rounded to a whole number, halfway cases away from zero, for |value| below 2^30:
// floor(2|value|), plus one, halved. floor(2|value|) is the 53-bit significand shifted right by
// 51 - e for the value's exponent e, taken from the high word alone while e < 20.
uint32_t RoundHalfAway(uint32_t magnitude_high, uint32_t low) {
    uint32_t exponent = magnitude_high >> ieee::kExponentShift;
    if (exponent < kHalf) return 0;  // below 0.5, subnormals and zero included
    uint32_t top = (magnitude_high & kFractionHighMask) | kImplicitOne;  // significand bits 52..32
    uint32_t twice;
    if (exponent < kHighWordOnly) {
        twice = top >> (kHighWordOnly - 1 - exponent);
    } else {
        uint32_t shift = exponent - (kHighWordOnly - 1);  // 1 to 10
        twice = (top << shift) | (low >> (32 - shift));
    }
    return (twice + 1) >> 1;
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

// `width` copies of `c` and the zero byte, four at a time where they fit.
void Fill(char* out, uint32_t width, char c) {
    uint32_t four = 0x01010101u * static_cast<unsigned char>(c);
    uint32_t i = 0;
    for (; i + 4 <= width; i += 4) __builtin_memcpy(out + i, &four, 4);
    for (; i < width; ++i) out[i] = c;
    out[width] = '\0';
}

}  // namespace

void FormatReadout(char* out, const double& value, uint32_t width) {
    uint32_t high = ieee::HighWord(value);
    uint32_t magnitude_high = high & ~ieee::kSignBit;
    bool negative = high != magnitude_high;
    // A negative number gives one of the characters to its sign, and needs one digit beside it
    // even when it shows as -0.
    uint32_t digits = width - negative;
    uint32_t whole;
    if (magnitude_high >> ieee::kExponentShift >= kTooLarge || digits == 0 ||
        (whole = RoundHalfAway(magnitude_high, ieee::LowWord(value))) > kLargestShown[digits]) {
        Fill(out, width, kReadoutOverflowFill);
        return;
    }

    Fill(out, width, ' ');
    char* pos = out + width;
    while (whole >= 100) {
        uint32_t rest = whole / 100;
        uint32_t pair = whole - rest * 100;
        whole = rest;
        pos -= 2;
        __builtin_memcpy(pos, &kDigitPairs.text[2 * pair], 2);
    }
    if (whole >= 10) {
        pos -= 2;
        __builtin_memcpy(pos, &kDigitPairs.text[2 * whole], 2);
    } else {
        *--pos = static_cast<char>('0' + whole);
    }
    if (negative) *--pos = '-';
}
