// Calls a module routine by its raw address with one 32-bit argument pushed, and puts the stack
// pointer back afterwards whatever the routine removed. A routine of the standard Windows
// convention that takes no argument leaves the pushed word, one that takes one word removes it;
// either way the caller's stack survives, so a routine found at the wrong place in a record shows
// as a wrong call rather than a crash.
#pragma once

#include <cstdint>

inline uint32_t CallRoutine(uint32_t routine, uint32_t argument = 0) {
    uint32_t result;
    asm volatile(
        "movl %%esp, %%esi\n\t"
        "pushl %[argument]\n\t"
        "call *%[routine]\n\t"
        "movl %%esi, %%esp"
        : "=a"(result)
        : [routine] "r"(routine), [argument] "r"(argument)
        : "ecx", "edx", "esi", "memory", "cc");
    return result;
}
