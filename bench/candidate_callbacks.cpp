/*
 * Computes the pressure readout on the benchmark's own records, taking a plain product where the
 * host's precision allows it and a division run as doubles elsewhere.
 */
#include "candidate_callbacks.h"

#include "../framework/ieee_double.h"
#include "../framework/readout_format.h"

namespace {

constexpr double kSixteenthsPerMillibar = 16.0;
constexpr double kMillibarsPerSixteenth = 0.0625;  // 1/16: a product with it is exact
constexpr uint32_t kPressureWidth = 4;              // "%4.0f"

double Refreshed(HostVariable& variable) {
    BenchPanel().RefreshVariable(&variable);
    return variable.value;
}

}  // namespace

namespace candidate {

double HOST_CALL PressureText(uint32_t) {
    double sixteenths = Refreshed(Bench.pressure);
    bool tiny = ieee::MayLeaveNormalRange(Bench.pressure.value);
    uint16_t host_word = ieee::HostControlWord();
    double millibars;
    // The words 0x027F and 0x037F take this branch and 0x007F does not; an input of 16212 gives
    // 16212 * 0.0625 = 1013.25 either way.
    if (!tiny && (host_word & ieee::kPrecision53))  // 53- or 64-bit precision: exact, any rounding
        millibars = sixteenths * kMillibarsPerSixteenth;
    else
        millibars = ieee::AsDoubles(
            [tiny](double s) { return ieee::Divide(s, kSixteenthsPerMillibar, tiny); }, sixteenths);
    FormatReadout(Bench.pressure_text, millibars, kPressureWidth);
    return millibars;
}

}  // namespace candidate
