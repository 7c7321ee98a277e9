/*
 * Calls the gauge callbacks on two sets of inputs whose answers are written down here, and ends
 * the process at the first wrong number, wrong text or changed control word. CheckKnownResults
 * goes through the host control words and hands each to CheckCase once per input set; CheckCase
 * applies the inputs, sets the word, makes the calls and passes the results to CheckClose and
 * CheckText. A text callback returns a number and leaves its text in a shared buffer, so the call
 * must come before the check of the text. Since Fail does not return, coming back from
 * CheckKnownResults means that every check passed.
 */
#include "result_checks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench_records.h"
#include "conventional_callbacks.h"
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
// 2500 metres puts the hands at 2500 * 0.036 - 90 = 0 and 2500 * 0.36 - 90 = 810 degrees. The
// pressure of 1013.5 lies halfway between two whole numbers and must read 1014.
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

// The tolerance is relative above 1 and absolute below it: 4320 may be off by 4.32e-6, 0 by 1e-9.
// The comparison is negated so that a NaN, which compares false, fails.
void CheckClose(const std::string& where, double expected, double got) {
    if (!(std::fabs(got - expected) <= 1e-9 * std::max(1.0, std::fabs(expected))))
        Fail(where + ": expected " + std::to_string(expected) + ", got " + std::to_string(got));
}

// Compares every character, so the padding counts: " 3048" needs its leading space.
void CheckText(const std::string& where, const char* expected, const char* got) {
    if (std::strcmp(expected, got) != 0)
        Fail(where + ": expected \"" + expected + "\", got \"" + got + "\"");
}

void CheckCase(const Gauges& gauges, const Inputs& inputs, const Expected& e, uint16_t word) {
    const Altimeter& a = gauges.altimeter;
    const Thermometer& t = gauges.thermometer;
    Apply(gauges, inputs);
    SetControlWord(word);
    // All six calls come before any check, and a braced list is evaluated left to right. Nothing
    // but the callbacks runs between setting the word and reading it back.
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

    // The snprintf builds are timed under Windows' own word only, and checked there.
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
    // Rows share buffers, so each row's text is checked before the next row's call overwrites it.
    for (const auto& row : conventional) {
        CheckClose(Where(row.name, inputs, word), row.value, row.fn(0));
        CheckText(Where(row.name, inputs, word), row.text, row.buffer);
    }

    // The conventional build, which is exact under this word too.
    struct {
        const char* name;
        // The result comes first here, the reverse of CheckClose's parameters; the loop below puts
        // them back in order.
        double got, expected;
    } plain[] = {
        {"conventional ShortHandValue", conventional::ShortHandValue(&a.short_hand->source), e.short_hand},
        {"conventional LongHandValue", conventional::LongHandValue(&a.long_hand->source), e.long_hand},
        {"conventional MainNeedleValue", conventional::MainNeedleValue(&t.main_needle->source), e.main_needle},
        {"conventional SecondNeedleValue", conventional::SecondNeedleValue(&t.second_needle->source), e.second_needle},
    };
    for (const auto& row : plain) CheckClose(Where(row.name, inputs, word), row.expected, row.got);
    // The call inside this check also fills the buffer that the next line compares.
    CheckClose(Where("conventional AltitudeText", inputs, word), e.metres, conventional::AltitudeText(0));
    CheckText(Where("conventional AltitudeText", inputs, word), e.altitude_text, BenchAltitudeText);
    CheckClose(Where("conventional PressureText", inputs, word), e.millibars, conventional::PressureText(0));
    CheckText(Where("conventional PressureText", inputs, word), e.pressure_text, BenchPressureText);
}

}  // namespace

void CheckKnownResults(const Gauges& gauges) {
    uint16_t start = CurrentControlWord();
    for (const auto& host : kHostWords) {
        CheckCase(gauges, kFeetInRange, kFeetExpected, host.word);
        CheckCase(gauges, kMetresAtLimits, kMetresExpected, host.word);
    }
    // CheckCase leaves its word set, so without this the caller would carry on under the last host
    // word tried.
    SetControlWord(start);
}
