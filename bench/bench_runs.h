// What one run of the benchmark program measured, as the tables and the findings read it: the
// timings of every callback beside its floor and its conventional build, of the lifecycle routines
// and of the callbacks' ingredients, and the goals they are held to.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_gauges.h"
#include "call_timer.h"

constexpr int kCaseCount = 2;
constexpr int kWordCount = 3;
constexpr Inputs kCases[kCaseCount] = {kFeetInRange, kMetresAtLimits};

enum class Kind { kNeedle, kText };

// One element callback: the module's, its floor's and its conventional build's timings in every
// setting, and for readouts the snprintf builds' under Windows' own word (index 0).
struct CallbackRuns {
    std::string name;
    Kind kind;
    size_t floor[kCaseCount][kWordCount], module[kCaseCount][kWordCount],
        conventional[kCaseCount][kWordCount];
    std::vector<std::pair<std::string, size_t>> formatting[kCaseCount];
};

struct LifecycleRuns {
    std::string name, module_name;
    size_t floor, module;
};

// Each cost part under each host word.
struct PartRuns {
    std::vector<std::array<size_t, kWordCount>> parts;
};

// The goals. A needle is held to its conventional build: at most kNeedleGoalWindowsWord times its
// cost under Windows' start-up word (index 0), where the conventional build is exact too, and
// kNeedleGoalOtherWords under the words that need the switch. A readout is held to its floor.
constexpr double kNeedleGoalWindowsWord = 1.25;
constexpr double kNeedleGoalOtherWords = 2.0;
constexpr double kTextGoal = 4.0;
constexpr uint32_t kOverheadGoal = 6 * 1024;  // bytes of a module beyond what its bitmaps need

double GoalOf(Kind kind, int word);
// What the goal is set on: a needle's ratio to its conventional build, a readout's to its floor.
double GoalRatio(const CallTimer& timer, const CallbackRuns& runs, int input, int word);
const char* GoalBase(Kind kind);  // "conventional" or "floor"

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
double Median(const TimedRoutine& routine);
// The median over the rounds of routine / base, each round's pair measured moments apart.
double RatioMedian(const CallTimer& timer, size_t routine, size_t base);
