/*
 * Brings two gauge modules up through their own entry points, finds the records the benchmark
 * drives and feeds them inputs. Start runs a module against a recording table and picks its
 * stand-alone variables out of the logged calls, while needles and readouts are found by walking
 * the header's elements. StartGauges has to come first, because Apply writes through the pointers
 * it returns.
 */
#include "bench_gauges.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "bench_records.h"
#include "noop_panel.h"
#include "recording_panel.h"

char ModuleAltitudeText[16], ModulePressureText[16];
char BenchAltitudeText[16], BenchPressureText[16];

namespace {

constexpr uint32_t kUnitsToken = 335, kAltitudeToken = 74, kPressureToken = 342;
constexpr uint32_t kFirstNeedleBitmap = 8192, kSecondNeedleBitmap = 12288;

[[noreturn]] void Fail(const char* module, const char* what) {
    std::fprintf(stderr, "gauge_bench: %s: %s\n", module, what);
    std::exit(1);
}

NeedleElement* NeedleShowing(const GaugeHeader& header, uint32_t bitmap) {
    // Kind is tested along with the bitmap number, so only a needle is ever cast; the first match
    // wins and null means none.
    for (ElementHeader* element : WalkElements(header))
        if (element->kind == kNeedle && element->resource_id == bitmap)
            return reinterpret_cast<NeedleElement*>(element);
    return nullptr;
}

StringElement* ReadoutOfWidth(const GaugeHeader& header, uint32_t chars) {
    for (ElementHeader* element : WalkElements(header)) {
        auto* string = reinterpret_cast<StringElement*>(element);
        // The kind test comes first, so char_count is read only from a string element.
        if (element->kind == kString && string->char_count == chars) return string;
    }
    return nullptr;
}

// The first frames of a gauge's life, served by a recording table: the host learns from
// InitializeVariable where each stand-alone variable is.
std::map<uint32_t, HostVariable*> Start(const GaugeModule& module) {
    RecordingPanel panel;
    module.bind(panel.services());
    module.header()->GaugeInstall(0);
    module.header()->GaugeInitialize();
    std::map<uint32_t, HostVariable*> variables;
    for (const auto& call : panel.calls)
        if (call.service == Service::InitializeVariable) {
            auto* variable = reinterpret_cast<HostVariable*>(static_cast<uintptr_t>(call.args[0]));
            // Keyed by token, so the order of the calls does not matter and a repeated token keeps
            // the last address.
            variables[variable->token] = variable;
        }
    return variables;
}

}  // namespace

Gauges StartGauges(const GaugeModule& tarvik, const GaugeModule& morvel) {
    auto variables = Start(tarvik);
    GaugeHeader& a = *tarvik.header();
    // Indexing the map with a token that was never initialised yields a null pointer, which the
    // check below turns into a message and an exit.
    Altimeter altimeter = {&a, variables[kUnitsToken], variables[kAltitudeToken],
                           variables[kPressureToken], NeedleShowing(a, kFirstNeedleBitmap),
                           NeedleShowing(a, kSecondNeedleBitmap), ReadoutOfWidth(a, 5),
                           ReadoutOfWidth(a, 4)};
    if (!altimeter.units || !altimeter.altitude || !altimeter.pressure)
        Fail("tarvik.gau", "GaugeInitialize did not hand over variables 335, 74 and 342");
    if (!altimeter.short_hand || !altimeter.long_hand || !altimeter.altitude_readout ||
        !altimeter.pressure_readout)
        Fail("tarvik.gau", "expected needles showing bitmaps 8192 and 12288 and readouts of 5 and 4 characters");
    altimeter.altitude_readout->text = ModuleAltitudeText;
    altimeter.pressure_readout->text = ModulePressureText;

    Start(morvel);
    GaugeHeader& t = *morvel.header();
    Thermometer thermometer = {&t, NeedleShowing(t, kFirstNeedleBitmap),
                               NeedleShowing(t, kSecondNeedleBitmap)};
    if (!thermometer.main_needle || !thermometer.second_needle)
        Fail("morvel.gau", "expected needles showing bitmaps 8192 and 12288");

    // The recording tables were local to Start and are gone by now, so both modules need another
    // table before a callback asks for a service.
    tarvik.bind(NoopPanel());
    morvel.bind(NoopPanel());
    Bench.services = NoopPanel();
    Bench.altitude_text = BenchAltitudeText;
    Bench.pressure_text = BenchPressureText;
    return {altimeter, thermometer};
}

void Apply(const Gauges& gauges, const Inputs& inputs) {
    const Altimeter& a = gauges.altimeter;
    a.units->value = inputs.units;
    a.altitude->value = inputs.altitude;
    a.pressure->value = inputs.pressure;
    // Each hand reads its own source, not the stand-alone altitude: with 10000 feet the short hand
    // gets 10000 * 0.3048 * 0.036 - 90 = 19.728 degrees.
    a.short_hand->source.value = inputs.altitude;
    a.long_hand->source.value = inputs.altitude;
    gauges.thermometer.main_needle->source.value = inputs.temperature;
    gauges.thermometer.second_needle->source.value = inputs.temperature;
    Bench.units.value = inputs.units;
    Bench.altitude.value = inputs.altitude;
    Bench.pressure.value = inputs.pressure;
}
