// IEEE double arithmetic on the x87, whatever precision control the host left set.
//
// The host owns the x87 control word; it may run at 64-bit precision, where every product would be
// rounded twice (to 64 bits, then to 53 when stored) and come out one bit off now and then. A
// callback therefore does its arithmetic inside AsDoubles(): when the host's word does not already
// round to 53 bits and to nearest, that switches to it for the computation and restores the host's
// word before it returns. (Windows starts programs with such a word, so usually nothing switches.)
//
// Two more details make the results exact for every input, subnormal ones included:
//  - Even at 53-bit precision the x87 keeps its wide exponent, so a product in the double's
//    subnormal range would be rounded once to 53 bits and again when stored. For an input small
//    enough to lead there (MayLeaveNormalRange), Multiply() and Divide() shift one operand down by
//    2^-15360 first, which puts such results into the x87's own subnormal range, where they are
//    rounded once at the position a double would round them; the shift back up is exact. Every
//    other input takes the plain operation, whose 53-bit result is already the double.
//  - The compiler may move arithmetic across an asm statement that does not use its values. The
//    input therefore passes through memory after the switch, and the result is an operand of the
//    restore, so nothing is computed outside the window.
#pragma once

#include <stdint.h>

namespace ieee {

constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kPrecision53 = 0x0200;  // also set, with 0x0100, for 64-bit precision
constexpr uint16_t kRoundingMask = 0x0C00; // 00: round to nearest, ties to even

// The host's control word. Read back with a 16-bit load of the 16 bits fnstcw stores: a wider load
// could not be forwarded from that store and would wait for it to reach the cache.
inline uint16_t HostControlWord() {
    uint16_t stored;
    uint32_t word;
    asm volatile("fnstcw %1\n\tmovzwl %1, %0" : "=r"(word), "=m"(stored));
    return static_cast<uint16_t>(word);
}

inline bool RoundsLikeDoubles(uint16_t control_word) {
    return (control_word & (kPrecisionMask | kRoundingMask)) == kPrecision53;
}

// True when `value` is below 2^-959 in magnitude (zero and subnormals included): a product with
// any of the gauges' factors, all above 2^-10 (two of them together above 2^-20), may then leave
// the normal range. Read from the value's high word where it lies, before it is loaded onto the x87.
constexpr uint32_t kLeastPlainExponent = 64;  // biased exponent of 2^-959
inline bool MayLeaveNormalRange(const double& value) {
    uint32_t high_word;
    __builtin_memcpy(&high_word, reinterpret_cast<const char*>(&value) + 4, sizeof high_word);
    return ((high_word >> 20) & 0x7FF) < kLeastPlainExponent;
}

// Pins a value to its memory slot: the compiler must store it before this point and load it after.
inline void Pin(double& value) { asm volatile("" : "+m"(value)); }

// computation(input) with every operation rounded as a double would round it.
template <class Computation>
inline double AsDoubles(Computation computation, double input) {
    uint16_t host_word = HostControlWord();
    bool switches = !RoundsLikeDoubles(host_word);
    uint16_t double_word = (host_word & ~(kPrecisionMask | kRoundingMask)) | kPrecision53;
    if (switches) asm volatile("fldcw %0" : : "m"(double_word) : "memory");
    Pin(input);
    double result = computation(input);
    // "+m" stores the result as a double (exactly: it is a double already) before the host's word
    // comes back, and the load after it is of that stored value.
    if (switches) asm volatile("fldcw %1" : "+m"(result) : "m"(host_word) : "memory");
    return result;
}

// x * 2^exponent by the x87's fscale, which precision control does not round: exact, under any
// control word, for every result in the double's normal range (so only for inputs that are not
// MayLeaveNormalRange with a small `exponent`). Needs no switch.
inline double ScaleByPowerOfTwo(double x, int exponent) {
    double result;
    asm("fscale" : "=t"(result) : "0"(x), "u"(static_cast<double>(exponent)));
    return result;
}

// x * y rounded once to the nearest double; `tiny` as MayLeaveNormalRange(x). Only valid inside
// AsDoubles(), where the x87 rounds to 53 bits.
inline double Multiply(double x, double y, bool tiny) {
    if (!tiny) return x * y;
    long double scaled = static_cast<long double>(x) * 0x1p-15360L;
    scaled = scaled * y;
    volatile double rounded = static_cast<double>(scaled * 0x1p+15360L);
    return rounded;
}

// x / y rounded once to the nearest double; as Multiply().
inline double Divide(double x, double y, bool tiny) {
    if (!tiny) return x / y;
    long double scaled = static_cast<long double>(x) * 0x1p-15360L;
    scaled = scaled / y;
    volatile double rounded = static_cast<double>(scaled * 0x1p+15360L);
    return rounded;
}

}  // namespace ieee
