// IEEE double arithmetic on the x87, whatever precision control the host left set.
//
// The host owns the x87 control word. At 64-bit precision every product would be rounded twice (to
// 64 bits, then to 53 when stored) and come out one bit off now and then; at 24-bit precision it
// would be plainly wrong. A callback therefore takes one of two paths:
//
//  - The plain path, when the host's word already rounds to 53 bits and to nearest (Windows starts
//    programs with such a word, so this is the usual case) and the input keeps every product in
//    the double's normal range: ordinary x87 arithmetic, which then rounds each operation exactly
//    as a double does. HostWord::RoundsLikeDoubles() and ProductsStayNormal<factors...>() decide
//    it, with a store of the word and a few integer instructions, and no x87 arithmetic.
//  - The exact path, for everything else: a DoubleWindow switches the x87 to 53-bit precision and
//    round-to-nearest for the computation and restores the host's word afterwards, and
//    ScaledProduct() rounds a product once even where it lands among the double's subnormals.
//    Gauges keep this path out of line, so that the plain path stays short.
//
// Two details make the exact path exact:
//  - Even at 53-bit precision the x87 keeps its wide exponent, so a product in the double's
//    subnormal range would be rounded once to 53 bits and again when stored. ScaledProduct()
//    shifts one operand down by 2^-15360 first, which puts such results into the x87's own
//    subnormal range, where they are rounded once at the position a double would round them; the
//    shift back up is exact. For results in the normal range the shift changes nothing.
//  - The compiler may move arithmetic across an asm statement that does not use its values. The
//    input is therefore an operand of an asm statement after the switch, and the result one of the
//    restore, so nothing is computed outside the window.
#pragma once

#include <stdint.h>

namespace ieee {

// ---- A double's bits ------------------------------------------------------------------------------

constexpr int kExponentBias = 1023;
constexpr uint32_t kExponentShift = 20;  // in the high word
constexpr uint32_t kExponentAllOnes = 0x7FF;
constexpr uint32_t kSignBit = 0x80000000u;  // in the high word
constexpr uint32_t kInfinityHighWord = kExponentAllOnes << kExponentShift;

constexpr uint32_t HighWordOf(double value) {
    return static_cast<uint32_t>(__builtin_bit_cast(uint64_t, value) >> 32);
}
constexpr uint32_t BiasedExponentOf(double value) {
    return (HighWordOf(value) >> kExponentShift) & kExponentAllOnes;
}
constexpr bool IsNormal(double value) {
    return BiasedExponentOf(value) != 0 && BiasedExponentOf(value) != kExponentAllOnes;
}

// The words of a double where it lies in memory, read as integers: no x87 load is involved.
inline uint32_t HighWord(const double& value) {
    uint32_t word;
    __builtin_memcpy(&word, reinterpret_cast<const char*>(&value) + 4, sizeof word);
    return word;
}
inline uint32_t LowWord(const double& value) {
    uint32_t word;
    __builtin_memcpy(&word, &value, sizeof word);
    return word;
}

// ---- The host's control word ----------------------------------------------------------------------

constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kPrecision53 = 0x0200;  // also set, with 0x0100, for 64-bit precision
constexpr uint16_t kRoundingMask = 0x0C00; // 00: round to nearest, ties to even

// The host's word, stored once with fnstcw: the test below and a window read it where it lies.
class HostWord {
public:
    HostWord() { asm volatile("fnstcw %0" : "=m"(word_)); }

    // True when the word rounds to 53 bits and to nearest: its high byte is then exactly 0x02
    // (precision 10, rounding 00, nothing in the reserved bits above). One compare of that byte
    // where fnstcw stored it; any other word, whatever it means, takes the exact path, which is
    // right under every word.
    bool RoundsLikeDoubles() const { return reinterpret_cast<const uint8_t*>(&word_)[1] == 0x02; }

    // The word itself, read back with a 16-bit load of the 16 bits fnstcw stored: a wider load
    // could not be forwarded from that store and would wait for it to reach the cache.
    uint16_t Value() const {
        uint32_t value;
        asm("movzwl %1, %0" : "=r"(value) : "m"(word_));
        return static_cast<uint16_t>(value);
    }
    const uint16_t& Stored() const { return word_; }

private:
    uint16_t word_;
};

inline bool HostRoundsLikeDoubles() { return HostWord().RoundsLikeDoubles(); }

// ---- Which inputs keep a chain of products in the normal range -------------------------------------

namespace detail {

// floor(log2 |value|) of a normal double.
constexpr int Log2Floor(double value) { return static_cast<int>(BiasedExponentOf(value)) - kExponentBias; }

constexpr int Min(int a, int b) { return a < b ? a : b; }
constexpr int Max(int a, int b) { return a > b ? a : b; }

// For x * f1 * f2 * ... (each product rounded), the biased exponents of x between which every
// partial product is a normal double, so that the x87's wider exponent plays no part. With
// |fi| >= 2^ei the partial products stay at or above 2^(log2|x| + e1 + ... + ej); with |fi| < 2^(ei+1)
// they stay at or below 2^(log2|x| + 1 + (e1 + 1) + ... + (ej + 1)).
template <double... factors>
struct NormalRange {
    static_assert(sizeof...(factors) > 0, "name the factors the value is multiplied by");
    // A subnormal factor would take the exact path's scaled operand below even the x87's own
    // range, and zero or an infinity is no factor at all.
    static_assert((IsNormal(factors) && ...),
                  "every factor must be a normal, finite, non-zero double: a subnormal factor cannot "
                  "be scaled into the x87's range, and zero or an infinity needs no product");
    static constexpr int kFloors[] = {Log2Floor(factors)...};
    static constexpr uint32_t Least() {
        int sum = 0, lowest = 0;
        for (int e : kFloors) lowest = Min(lowest, sum += e);
        return static_cast<uint32_t>(1 - lowest);
    }
    static constexpr uint32_t Most() {
        // Factors below 1 in magnitude can only shrink a product: no finite input overflows, and
        // infinities and NaNs come out of the plain path as they do from doubles.
        bool all_below_one = true;
        for (int e : kFloors) all_below_one = all_below_one && e < 0;
        if (all_below_one) return kExponentAllOnes;
        int sum = 0, highest = 0;
        for (int e : kFloors) highest = Max(highest, sum += e + 1);
        return static_cast<uint32_t>(Min(2 * kExponentBias, 2 * kExponentBias - 1 - highest));
    }
};

}  // namespace detail

// The least biased exponent of an input whose products with `factors` all stay normal.
template <double... factors>
constexpr uint32_t kLeastPlainExponent = detail::NormalRange<factors...>::Least();
// The largest such exponent (kExponentAllOnes: infinities and NaNs too).
template <double... factors>
constexpr uint32_t kMostPlainExponent = detail::NormalRange<factors...>::Most();

// True when `value` times each of `factors` in turn, every product rounded, gives products that are
// all normal doubles, or zeros: the plain path then rounds each of them as a double would. Read
// from the value's words where it lies, before it is loaded onto the x87.
//
// A factor must be a normal, finite double (as everywhere the factors are named at compile time);
// anything else does not compile.
template <double... factors>
inline bool ProductsStayNormal(const double& value) {
    constexpr uint32_t least = kLeastPlainExponent<factors...>;
    constexpr uint32_t most = kMostPlainExponent<factors...>;
    static_assert(least <= most, "no input keeps products with these factors in the normal range");
    uint32_t high = HighWord(value);
    uint32_t exponent = (high >> kExponentShift) & kExponentAllOnes;
    bool normal_products = exponent - least <= most - least;
    // Zero times anything is zero, exactly, with the sign a double gives it.
    bool zero = ((high & ~kSignBit) | LowWord(value)) == 0;
    return normal_products | zero;  // both tests, no branch between them
}

// For value * f1 * f2 * ... + offset, every operation rounded: true when the plain path is exact for
// every value, so that only the host's word need be tested. That holds when no product can
// overflow (every factor is below one in magnitude) and the offset hides every product that a
// value can have below the normal range: the values that ProductsStayNormal() turns away have
// products below half a unit in the offset's last place, so the sum rounds to the offset itself,
// exactly as it does from the products a double would have, subnormal or zero.
template <double offset, double... factors>
constexpr bool kOffsetHidesTinyProducts = [] {
    static_assert(IsNormal(offset), "the offset must be a normal, finite, non-zero double");
    if (kMostPlainExponent<factors...> != kExponentAllOnes) return false;  // a factor of one or more
    // Below the least plain exponent a value is under 2^(least - bias); the product after fi is at
    // most 2^(ei + 1) times larger.
    int largest = static_cast<int>(kLeastPlainExponent<factors...>) - kExponentBias;
    for (int e : detail::NormalRange<factors...>::kFloors) largest += e + 1;
    return largest < detail::Log2Floor(offset) - 53;  // half a unit in the offset's last place
}();

// The largest double v > 0 with v * factor, rounded, at most `limit`: any input above it has a
// product above the limit. Found by stepping from limit / factor, so that it holds whatever way
// that quotient was rounded.
template <double factor, double limit>
constexpr double LargestWithProductAtMost() {
    static_assert(IsNormal(factor) && factor > 0 && IsNormal(limit) && limit > 0,
                  "a positive normal factor and limit");
    auto step = [](double v, int by) {
        return __builtin_bit_cast(double, __builtin_bit_cast(uint64_t, v) + static_cast<uint64_t>(by));
    };
    double v = limit / factor;
    while (v * factor > limit) v = step(v, -1);
    while (step(v, 1) * factor <= limit) v = step(v, 1);
    return v;
}

// ---- The exact path ---------------------------------------------------------------------------------

// The exact path's frame: from construction to Close() the x87 rounds to 53 bits and to nearest,
// whatever the host's word; Close() puts the host's word back. Use it as
//     ieee::HostWord host;                // the host's word, stored once
//     ieee::DoubleWindow window(host);
//     double v = window.Enter(input);     // arithmetic on v happens inside the window
//     return window.Close(result of v);   // the result is complete before the host's word returns
// Every operation inside then rounds as a double does, subnormal results apart (ScaledProduct()).
class DoubleWindow {
public:
    explicit DoubleWindow(const HostWord& host) : host_(host) {
        uint16_t others = host_.Value() & ~(kPrecisionMask | kRoundingMask);
        double_word_ = others | kPrecision53;  // the host's exception masks kept
        asm volatile("fldcw %0" : : "m"(double_word_) : "memory");
    }

    // The input as an operand of an asm statement after the switch: the compiler cannot start on
    // it earlier. (Loading a double onto the x87 is exact under any word; arithmetic is not.)
    double Enter(double input) {
        asm volatile("" : "+t"(input));
        return input;
    }
    // The result, complete in st(0), is an operand of the restore: nothing of it is computed after.
    double Close(double result) {
        asm volatile("fldcw %1" : "+t"(result) : "m"(host_.Stored()) : "memory");
        return result;
    }

private:
    const HostWord& host_;
    uint16_t double_word_;
};

// x * y rounded once to the nearest double, whatever x is, for a normal y: subnormal results
// included. Only valid where the x87 rounds to 53 bits (inside a DoubleWindow, or on the plain
// path). The result is stored as a double on the way out, so that one beyond the double's range
// leaves as the infinity a double product gives.
inline double ScaledProduct(double x, double y) {
    long double scaled = static_cast<long double>(x) * 0x1p-15360L;
    scaled = scaled * y;
    volatile double rounded = static_cast<double>(scaled * 0x1p+15360L);
    return rounded;
}

// x * y rounded once to the nearest double under any host word and for any x: ScaledProduct() in a
// window of its own. Out of line, for the inputs the plain path leaves: it may be called inside
// another window too.
[[gnu::noinline, gnu::cold]] inline double ExactProduct(const double& x, const double& y) {
    HostWord host;
    DoubleWindow window(host);
    return window.Close(ScaledProduct(window.Enter(x), y));
}

}  // namespace ieee
