// IEEE double arithmetic on the x87, whatever precision control the host left set.
//
// The host owns the x87 control word; it may run at 64-bit precision, where every product would be
// rounded twice (to 64 bits, then to 53 when stored) and come out one bit off now and then. A
// callback therefore does its arithmetic inside IeeeDouble(): that switches to 53-bit precision and
// round-to-nearest, runs the computation, and restores the host's word before it returns.
//
// Two more details make the results exact for every input, subnormal ones included:
//  - Even at 53-bit precision the x87 keeps its wide exponent, so a product in the double's
//    subnormal range would be rounded once to 53 bits and again when stored. Multiply() and
//    Divide() shift one operand down by 2^-15360 first, which puts such results into the x87's own
//    subnormal range, where they are rounded once at the position a double would round them; the
//    shift back up is exact.
//  - The compiler may move arithmetic across an asm statement that does not use its values. The
//    inputs therefore pass through memory after the switch, and the result is an operand of the
//    restore, so nothing is computed outside the window.
#pragma once

#include <stdint.h>

namespace ieee {

constexpr uint16_t kPrecisionMask = 0x0300;
constexpr uint16_t kPrecision53 = 0x0200;
constexpr uint16_t kRoundingMask = 0x0C00;  // 00: round to nearest, ties to even

// Pins a value to its memory slot: the compiler must store it before this point and load it after.
inline void Pin(double& value) { asm volatile("" : "+m"(value)); }

template <class Computation, class... Inputs>
inline double IeeeDouble(Computation computation, Inputs... inputs) {
    uint16_t host_word;
    asm volatile("fnstcw %0" : "=m"(host_word));
    uint16_t ieee_word = (host_word & ~(kPrecisionMask | kRoundingMask)) | kPrecision53;
    asm volatile("fldcw %0" : : "m"(ieee_word) : "memory");
    (Pin(inputs), ...);
    double result = computation(inputs...);
    // "+m" stores the result as a double (exactly: it is a double already) before the host's word
    // comes back, and the load after it is of that stored value.
    asm volatile("fldcw %1" : "+m"(result) : "m"(host_word) : "memory");
    return result;
}

// x * y rounded once to the nearest double, subnormal results included. Only valid inside
// IeeeDouble(), where the x87 rounds to 53 bits.
inline double Multiply(double x, double y) {
    long double scaled = static_cast<long double>(x) * 0x1p-15360L;
    scaled = scaled * y;
    volatile double rounded = static_cast<double>(scaled * 0x1p+15360L);
    return rounded;
}

// x / y rounded once to the nearest double; as Multiply().
inline double Divide(double x, double y) {
    long double scaled = static_cast<long double>(x) * 0x1p-15360L;
    scaled = scaled / y;
    volatile double rounded = static_cast<double>(scaled * 0x1p+15360L);
    return rounded;
}

}  // namespace ieee
