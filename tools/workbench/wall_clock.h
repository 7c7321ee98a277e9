// Seconds on the performance counter, for timing frames and playing scenarios.
#pragma once

#include <windows.h>

inline double WallSeconds() {
    static const double per_second = [] {
        LARGE_INTEGER frequency;
        QueryPerformanceFrequency(&frequency);
        return double(frequency.QuadPart);
    }();
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / per_second;
}
