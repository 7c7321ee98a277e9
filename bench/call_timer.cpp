#include "call_timer.h"

#include <windows.h>

#include <algorithm>

namespace call_sink {
volatile double last_double;
volatile uint32_t last_word;
}  // namespace call_sink

namespace {

double TicksPerSecond() {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return static_cast<double>(frequency.QuadPart);
}

int64_t Ticks() {
    LARGE_INTEGER ticks;
    QueryPerformanceCounter(&ticks);
    return ticks.QuadPart;
}

// Linear interpolation between order statistics, as most statistics packages do.
double Quantile(const std::vector<double>& sorted, double q) {
    double position = q * static_cast<double>(sorted.size() - 1);
    size_t below = static_cast<size_t>(position);
    size_t above = std::min(below + 1, sorted.size() - 1);
    double fraction = position - static_cast<double>(below);
    return sorted[below] + (sorted[above] - sorted[below]) * fraction;
}

}  // namespace

size_t CallTimer::Add(std::string name, CallLoop loop) {
    routines_.push_back({std::move(name), std::move(loop), 0, {}});
    return routines_.size() - 1;
}

// The loop runs under the host control word it sets, and that word is still in force when the
// time is worked out: the ticks are therefore subtracted as integers, and only the difference, a
// few tens of thousands, goes through the x87 (exact even at 24-bit precision), never the
// counter's own value, whose low digits a 24-bit word would round away.
double CallTimer::Seconds(TimedRoutine& routine, uint32_t calls) const {
    static const double ticks_per_second = TicksPerSecond();
    int64_t start = Ticks();
    routine.loop(calls);
    return static_cast<double>(Ticks() - start) / ticks_per_second;
}

void CallTimer::Calibrate(double round_ms) {
    const double wanted = round_ms / 1000.0;
    for (auto& routine : routines_) {
        uint32_t calls = 1000;
        double seconds = Seconds(routine, calls);
        // Grow until the sample is long enough to scale from without the clock's step mattering.
        while (seconds < wanted / 4 && calls < (1u << 28)) {
            calls *= 4;
            seconds = Seconds(routine, calls);
        }
        double scaled = static_cast<double>(calls) * wanted / std::max(seconds, 1e-9);
        routine.calls_per_round = static_cast<uint32_t>(std::clamp(scaled, 1000.0, 4e9));
    }
}

void CallTimer::Run(int rounds) {
    for (auto& routine : routines_) Seconds(routine, routine.calls_per_round);
    for (int round = 0; round < rounds; ++round) {
        for (auto& routine : routines_) {
            double seconds = Seconds(routine, routine.calls_per_round);
            routine.ns_per_call.push_back(seconds * 1e9 / routine.calls_per_round);
        }
    }
}

Spread SpreadOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return {Quantile(samples, 0.5), Quantile(samples, 0.25), Quantile(samples, 0.75)};
}

std::vector<double> RoundRatios(const TimedRoutine& a, const TimedRoutine& b) {
    std::vector<double> ratios;
    for (size_t i = 0; i < a.ns_per_call.size() && i < b.ns_per_call.size(); ++i)
        ratios.push_back(a.ns_per_call[i] / b.ns_per_call[i]);
    return ratios;
}
