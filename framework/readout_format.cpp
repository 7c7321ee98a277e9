// Compiled for size (add_gauge_module() sets -Os for this file). The divisions by 100 and by 10
// are then division instructions, each giving its quotient and remainder at once, and the digits
// take no table: measured, this is as fast as the multiplications by reciprocals and the table of
// digit pairs of a speed build, at less than half the bytes.
#include "readout_format.h"

#include "ieee_double.h"

namespace {

// The largest whole number that `digits` characters show.
constexpr uint32_t kLargestShown[] = {0,      9,       99,       999,       9999,
                                      99999,  999999,  9999999,  99999999,  999999999};

constexpr uint32_t kFractionHighMask = 0xFFFFF;  // the fraction's top 20 bits, in the high word
constexpr uint32_t kImplicitOne = 0x100000;      // the significand's leading 1, above them
// Biased exponents: below kHalf the value is below 0.5; from kTooLarge on it is 2^30 or more,
// which no width shows (and infinities and NaNs).
constexpr uint32_t kHalf = ieee::kExponentBias - 1;
constexpr uint32_t kTooLarge = ieee::kExponentBias + 30;

// |value| rounded to a whole number, halfway cases away from zero, for |value| below 2^30:
// floor(2|value|), plus one, halved. floor(2|value|) is the 53-bit significand shifted right by
// 51 - e for the value's exponent e (-1 to 29).
uint32_t RoundHalfAway(uint32_t magnitude_high, uint32_t low) {
    uint32_t exponent = magnitude_high >> ieee::kExponentShift;
    if (exponent < kHalf) return 0;  // below 0.5, subnormals and zero included
    uint64_t significand = uint64_t{(magnitude_high & kFractionHighMask) | kImplicitOne} << 32 | low;
    uint32_t twice = static_cast<uint32_t>(significand >> (ieee::kExponentBias + 51 - exponent));
    return (twice + 1) >> 1;
}

// The two characters of `pair` (0 to 99) as they stand in memory, for one 16-bit store: the tens
// digit in the low byte, the units in the high byte.
uint16_t PairChars(uint32_t pair) {
    return static_cast<uint16_t>(0x3030 + pair / 10 + (pair % 10 << 8));
}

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
        // Rarely taken: one character at a time, in the fewest bytes.
        for (uint32_t i = 0; i < width; ++i) out[i] = kReadoutOverflowFill;
        out[width] = '\0';
        return;
    }

    // Spaces first, then the digits from the right, two for each division by 100, over them.
    Fill(out, width, ' ');
    char* pos = out + width;
    while (whole >= 100) {
        uint32_t rest = whole / 100;
        uint32_t pair = whole - rest * 100;
        whole = rest;
        pos -= 2;
        uint16_t chars = PairChars(pair);
        __builtin_memcpy(pos, &chars, 2);
    }
    if (whole >= 10) {
        pos -= 2;
        uint16_t chars = PairChars(whole);
        __builtin_memcpy(pos, &chars, 2);
    } else {
        *--pos = static_cast<char>('0' + whole);
    }
    if (negative) *--pos = '-';
}
