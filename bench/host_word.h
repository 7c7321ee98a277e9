// Reads the x87 control word with a 16-bit load of the 16 bits fnstcw stores. Left to itself the
// compiler loads the stored word with a 32-bit move, which the CPU cannot forward from a 16-bit
// store: the load then waits for the store to reach the cache.
#pragma once

#include <stdint.h>

inline uint16_t HostControlWord() {
    uint16_t stored;
    uint32_t word;
    asm volatile("fnstcw %1\n\tmovzwl %1, %0" : "=r"(word), "=m"(stored));
    return static_cast<uint16_t>(word);
}
