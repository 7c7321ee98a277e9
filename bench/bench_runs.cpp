/*
 * Reduces the timer's per-round samples to medians and to the ratios that are compared with the
 * goals, choosing goal and base by the kind of callback.
 */
#include "bench_runs.h"

#include <cstdarg>
#include <cstdio>

double GoalOf(Kind kind, int word) {
    if (kind == Kind::kText) return kTextGoal;
    return word == 0 ? kNeedleGoalWindowsWord : kNeedleGoalOtherWords;
}

double GoalRatio(const CallTimer& timer, const CallbackRuns& runs, int input, int word) {
    size_t base = runs.kind == Kind::kNeedle ? runs.conventional[input][word] : runs.floor[input][word];
    return RatioMedian(timer, runs.module[input][word], base);
}

const char* GoalBase(Kind kind) { return kind == Kind::kNeedle ? "conventional" : "floor"; }

std::string Format(const char* format, ...) {
    // Text beyond 1023 characters is cut off, since vsnprintf stops at the buffer's size and still
    // terminates it.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

double Median(const TimedRoutine& routine) { return SpreadOf(routine.ns_per_call).median; }

double RatioMedian(const CallTimer& timer, size_t routine, size_t base) {
    return SpreadOf(RoundRatios(timer[routine], timer[base])).median;
}
