// How many seeded random inputs a test draws: its usual number in the test command, or the number
// GAUGE_RANDOM_INPUTS gives (the soak sets a million or more). A generator's inputs come in the same
// order either way, so a longer run begins with the usual one's inputs.
#pragma once

#include <cstdio>
#include <cstdlib>

inline int RandomInputs(int usual) {
    const char* given = std::getenv("GAUGE_RANDOM_INPUTS");
    if (given == nullptr || *given == '\0') return usual;
    char* end = nullptr;
    long count = std::strtol(given, &end, 10);
    if (*end != '\0' || count <= 0 || count > 1000000000) {
        std::fprintf(stderr, "GAUGE_RANDOM_INPUTS=%s is not a count of inputs (1 to 1000000000)\n", given);
        std::exit(2);
    }
    return static_cast<int>(count);
}
