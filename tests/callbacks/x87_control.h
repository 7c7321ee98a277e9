// Calls a callback with the x87 control word the host might have left, and reads the word back.
#pragma once

#include <cstdint>

constexpr uint16_t kDoublePrecisionWord = 0x027F;    // 53-bit precision, round to nearest
constexpr uint16_t kExtendedPrecisionWord = 0x037F;  // 64-bit precision, round to nearest
constexpr uint16_t kSinglePrecisionWord = 0x007F;    // 24-bit precision, as Direct3D leaves it
constexpr uint16_t kTruncatingWord = 0x0F7F;         // 64-bit precision, round toward zero
constexpr uint16_t kHostControlWords[] = {kDoublePrecisionWord, kExtendedPrecisionWord,
                                          kSinglePrecisionWord, kTruncatingWord};

struct UnderControlWord {
    uint64_t result_bits;
    uint16_t word_after;
};

template <class Call>
UnderControlWord CallUnderControlWord(uint16_t word, Call call) {
    uint16_t own;
    asm volatile("fnstcw %0" : "=m"(own));
    asm volatile("fldcw %0" : : "m"(word) : "memory");
    volatile double result = call();
    uint16_t after;
    asm volatile("fnstcw %0" : "=m"(after) : : "memory");
    asm volatile("fldcw %0" : : "m"(own) : "memory");
    double stored = result;
    uint64_t bits;
    __builtin_memcpy(&bits, &stored, sizeof bits);
    return {bits, after};
}
