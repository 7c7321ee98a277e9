#include "result_checks.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

#include "bench_records.h"
#include "candidate_callbacks.h"
#include "snprintf_readouts.h"

namespace {

struct Expected {
    double short_hand, long_hand, metres, millibars, main_needle, second_needle;
    const char* altitude_text;
    const char* pressure_text;
};

// What the gauges' rules give for the two inputs the runs use.
constexpr Expected kFeetExpected = {3048.0 * 0.036 - 90.0, 3048.0 * 0.36 - 90.0, 3048.0, 1013.25,
                                    525.0, 1890.0, " 3048", "1013"};
constexpr Expected kMetresExpected = {0.0, 810.0, 2500.0, 1013.5, 1200.0, 4320.0, " 2500", "1014"};

std::string Where(const char* what, const Inputs& inputs, uint16_t word) {
    char text[160];
    std::snprintf(text, sizeof text, "%s (%s, control word 0x%04X)", what, inputs.name, word);
    return text;
}

[[noreturn]] void Fail(const std::string& message) {
    std::fprintf(stderr, "gauge_bench: %s\n", message.c_str());
    std::exit(1);
}

void CheckClose(const std::string& where, double expected, double got) {
    if (!(std::fabs(got - expected) <= 1e-9 * std::max(1.0, std::fabs(expected))))
        Fail(where + ": expected " + std::to_string(expected) + ", got " + std::to_string(got));
}

void CheckText(const std::string& where, const char* expected, const char* got) {
    if (std::strcmp(expected, got) != 0)
        Fail(where + ": expected \"" + expected + "\", got \"" + got + "\"");
}

void CheckCase(const Gauges& gauges, const Inputs& inputs, const Expected& e, uint16_t word) {
    const Altimeter& a = gauges.altimeter;
    const Thermometer& t = gauges.thermometer;
    Apply(gauges, inputs);
    SetControlWord(word);
    double results[] = {
        a.short_hand->value_fn(&a.short_hand->source), a.long_hand->value_fn(&a.long_hand->source),
        a.altitude_readout->text_fn(0), a.pressure_readout->text_fn(0),
        t.main_needle->value_fn(&t.main_needle->source),
        t.second_needle->value_fn(&t.second_needle->source)};
    uint16_t after = CurrentControlWord();
    if (after != word)
        Fail(Where("callbacks", inputs, word) + ": control word left as 0x" + std::to_string(after));
    CheckClose(Where("ShortHandValue", inputs, word), e.short_hand, results[0]);
    CheckClose(Where("LongHandValue", inputs, word), e.long_hand, results[1]);
    CheckClose(Where("AltitudeText", inputs, word), e.metres, results[2]);
    CheckText(Where("AltitudeText", inputs, word), e.altitude_text, ModuleAltitudeText);
    CheckClose(Where("PressureText", inputs, word), e.millibars, results[3]);
    CheckText(Where("PressureText", inputs, word), e.pressure_text, ModulePressureText);
    CheckClose(Where("MainNeedleValue", inputs, word), e.main_needle, results[4]);
    CheckClose(Where("SecondNeedleValue", inputs, word), e.second_needle, results[5]);

    // The conventional builds are timed under Windows' own word only, and checked there.
    if (word != kHostWords[0].word) return;
    struct {
        const char* name;
        StringTextFn fn;
        const char* buffer;
        double value;
        const char* text;
    } conventional[] = {
        {"snprintf AltitudeText", snprintf_readouts::AltitudeText, BenchAltitudeText, e.metres, e.altitude_text},
        {"snprintf PressureText", snprintf_readouts::PressureText, BenchPressureText, e.millibars, e.pressure_text},
        {"msvcrt AltitudeText", snprintf_readouts::AltitudeTextMsvcrt, BenchAltitudeText, e.metres, e.altitude_text},
        {"msvcrt PressureText", snprintf_readouts::PressureTextMsvcrt, BenchPressureText, e.millibars, e.pressure_text},
    };
    for (const auto& row : conventional) {
        CheckClose(Where(row.name, inputs, word), row.value, row.fn(0));
        CheckText(Where(row.name, inputs, word), row.text, row.buffer);
    }
}

// Inputs for comparing the candidates with the modules: hand-picked hard cases (zeros, halfway
// readouts, the subnormal edge, limits, infinities, NaN), then seeded random bit patterns and
// random values across the shown ranges.
std::vector<double> HardValues() {
    const double inf = std::numeric_limits<double>::infinity();
    return {0.0, -0.0, 0.5, -0.3, 1.0, 2.5, 950.0, 1012.5, 1013.25, 2500.0, 3048.0, 10000.0,
            16200.0, 16212.0, 16216.0, 22857.142857142855, 30000.0, 99999.4, 99999.5, -100.0,
            -9999.4, -9999.5, 0x1p-1074, -0x1p-1074, 0x1p-1022, 0x1.8p-1020, 0x1p-1000,
            0x1p-960, 0x1p-959, 0x1.fffffffffffffp-960, 4.9e-324, 1e-310, 1e300,
            std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(), inf, -inf,
            std::numeric_limits<double>::quiet_NaN(), 2147483647.5, 4294967296.0};
}

std::vector<double> TestValues() {
    std::vector<double> values = HardValues();
    std::mt19937_64 random(20260101);
    for (int i = 0; i < 1500; ++i) values.push_back(__builtin_bit_cast(double, random()));
    std::uniform_real_distribution<double> shown(-20000.0, 130000.0);
    for (int i = 0; i < 1500; ++i) values.push_back(shown(random));
    std::uniform_int_distribution<int> sixteenths(-20000, 200000);
    for (int i = 0; i < 500; ++i) values.push_back(sixteenths(random));
    return values;
}

uint64_t Bits(double value) { return __builtin_bit_cast(uint64_t, value); }

}  // namespace

void CheckKnownResults(const Gauges& gauges) {
    uint16_t start = CurrentControlWord();
    for (const auto& host : kHostWords) {
        CheckCase(gauges, kFeetInRange, kFeetExpected, host.word);
        CheckCase(gauges, kMetresAtLimits, kMetresExpected, host.word);
    }
    SetControlWord(start);
}

CandidateCheck CheckCandidates(const Gauges& gauges, size_t limit) {
    const Altimeter& a = gauges.altimeter;
    const Thermometer& t = gauges.thermometer;
    struct Readout {
        const char* name;
        StringElement* module;
        StringTextFn candidate;
        HostVariable* module_input;
        HostVariable* bench_input;
        const char* module_text;
        const char* bench_text;
    } readouts[] = {
        {"PressureText", a.pressure_readout, candidate::PressureText, a.pressure, &Bench.pressure,
         ModulePressureText, BenchPressureText},
    };

    std::vector<std::string> mismatches;
    auto note = [&](const char* name, uint16_t word, double units, double input, const char* what,
                    const std::string& module, const std::string& candidate) {
        if (mismatches.size() >= limit) return;
        char text[256];
        std::snprintf(text, sizeof text, "%s, control word 0x%04X, units %g, input %a: module %s, candidate %s (%s)",
                      name, word, units, input, module.c_str(), candidate.c_str(), what);
        mismatches.push_back(text);
    };
    auto hex = [](double value) {
        char text[32];
        std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(Bits(value)));
        return std::string(text);
    };

    uint16_t start = CurrentControlWord();
    std::vector<double> values = TestValues();
    for (const auto& host : kHostWords) {
        for (double units : {0.0, 2.0, 1.0, 0x1.0000000000001p+1}) {
            a.units->value = units;
            Bench.units.value = units;
            for (double value : values) {
                for (const auto& r : readouts) {
                    r.module_input->value = value;
                    r.bench_input->value = value;
                    SetControlWord(host.word);
                    double expected = r.module->text_fn(0);
                    double got = r.candidate(0);
                    uint16_t after = CurrentControlWord();
                    if (Bits(expected) != Bits(got))
                        note(r.name, host.word, units, value, "result", hex(expected), hex(got));
                    if (std::strcmp(r.module_text, r.bench_text) != 0)
                        note(r.name, host.word, units, value, "text", r.module_text, r.bench_text);
                    if (after != host.word)
                        note(r.name, host.word, units, value, "control word left", "", std::to_string(after));
                }
            }
        }
    }
    SetControlWord(start);
    return {values.size(), mismatches};
}
