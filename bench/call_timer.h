// Times routines called through pointers the compiler cannot see through, in rounds: every round
// runs every routine once, for a number of calls fixed beforehand, so that routines compared with
// each other are measured moments apart and share whatever the machine was doing then.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Calls one routine `count` times.
using CallLoop = std::function<void(uint32_t count)>;

namespace call_sink {
// Every result is stored here, so no call can be dropped as unused.
extern volatile double last_double;
extern volatile uint32_t last_word;
inline void Keep(double value) { last_double = value; }
inline void Keep(uint32_t value) { last_word = value; }
}  // namespace call_sink

// A loop over `routine(args...)`. The pointer passes through a volatile slot first: the compiler
// sees a call to an unknown address and can neither inline it nor hoist any of its work.
template <class Routine, class... Args>
CallLoop CallsOf(Routine routine, Args... args) {
    return [routine, args...](uint32_t count) {
        Routine volatile slot = routine;
        Routine call = slot;
        for (uint32_t i = 0; i < count; ++i) call_sink::Keep(call(args...));
    };
}

struct TimedRoutine {
    std::string name;
    CallLoop loop;
    uint32_t calls_per_round = 0;          // set by CallTimer::Calibrate
    std::vector<double> ns_per_call;       // one entry per round
};

class CallTimer {
public:
    // Returns the index by which the routine's timings are found after Run().
    size_t Add(std::string name, CallLoop loop);

    // Picks each routine's calls per round so that one round of it takes about `round_ms`.
    void Calibrate(double round_ms);
    // One untimed round, then `rounds` timed ones.
    void Run(int rounds);

    const TimedRoutine& operator[](size_t index) const { return routines_[index]; }

private:
    double Seconds(TimedRoutine& routine, uint32_t calls) const;
    std::vector<TimedRoutine> routines_;
};

// Median, and the quartiles that show the spread, of a set of samples.
struct Spread {
    double median, lower_quartile, upper_quartile;
};
Spread SpreadOf(std::vector<double> samples);

// Per-round ratios of two routines' timings: a[i] / b[i].
std::vector<double> RoundRatios(const TimedRoutine& a, const TimedRoutine& b);
