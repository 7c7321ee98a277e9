// Calls a module routine by its raw address with the given 32-bit words pushed (first word on top),
// then puts the stack pointer back whatever the routine removed, and reports how many bytes it
// removed. A routine found at the wrong place in a record, or one that removes the wrong number of
// arguments, then shows in the result instead of crashing the test.
#pragma once

#include <cstdint>
#include <initializer_list>

struct RoutineCall {
    uint32_t result;        // eax on return
    int32_t bytes_removed;  // what the routine popped: 4 per argument under the Windows convention
};

inline RoutineCall CallRoutine(uint32_t routine, std::initializer_list<uint32_t> words = {}) {
    const uint32_t* args = words.begin();
    uint32_t count = static_cast<uint32_t>(words.size());
    uint32_t result, before, after;
    asm volatile(
        "movl %%esp, %[before]\n\t"
        "jecxz 2f\n"
        "1:\n\t"
        "pushl -4(%[args],%%ecx,4)\n\t"
        "loop 1b\n"
        "2:\n\t"
        "call *%[routine]\n\t"
        "movl %%esp, %[after]\n\t"
        "movl %[before], %%esp"
        : "=a"(result), [before] "=&S"(before), [after] "=&D"(after), "+c"(count)
        : [args] "b"(args), [routine] "r"(routine)
        : "edx", "memory", "cc");
    uint32_t pushed_top = before - 4 * static_cast<uint32_t>(words.size());
    return {result, static_cast<int32_t>(after - pushed_top)};
}
