// The two real modules, loaded and started as a host would, with their records found the way a
// host finds them; the inputs the runs use; and the x87 control words the runs are made under.
#pragma once

#include <cstdint>

#include "../framework/module_records.h"
#include "gauge_module.h"

struct Altimeter {
    GaugeHeader* header;
    HostVariable* units;
    HostVariable* altitude;
    HostVariable* pressure;
    NeedleElement* short_hand;
    NeedleElement* long_hand;
    StringElement* altitude_readout;
    StringElement* pressure_readout;
};

struct Thermometer {
    GaugeHeader* header;
    NeedleElement* main_needle;
    NeedleElement* second_needle;
};

struct Gauges {
    Altimeter altimeter;
    Thermometer thermometer;
};

// Installs and initialises both gauges through a recording service table (which tells where the
// altimeter's stand-alone variables are), gives the readouts their buffers and the benchmark's own
// records theirs, then binds everything to the do-nothing table. Exits with a message when a
// module is not what the benchmark expects.
Gauges StartGauges(const GaugeModule& tarvik, const GaugeModule& morvel);

// What the host's variables hold during a run; the do-nothing RefreshVariable leaves them be.
struct Inputs {
    const char* name;
    double units, altitude, pressure, temperature;
};

constexpr Inputs kFeetInRange = {"feet, in range", 0.0, 10000.0, 16212.0, 10000.0};
constexpr Inputs kMetresAtLimits = {"metres, at the limits", 2.0, 2500.0, 16216.0, 30000.0};

// Writes `inputs` into the modules' variables and needle sources and into the benchmark's records.
void Apply(const Gauges& gauges, const Inputs& inputs);

// The host's x87 control word, which the callbacks must work under and leave as they found it.
struct ControlWord {
    uint16_t word;
    const char* meaning;
};
constexpr ControlWord kHostWords[] = {
    {0x027F, "53-bit, nearest: Windows' start-up word"},
    {0x037F, "64-bit, nearest: Wine's start-up word, or a host that asks for full precision"},
    {0x007F, "24-bit, nearest: what Direct3D sets unless told to preserve the word"},
};

inline uint16_t CurrentControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}
inline void SetControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

// Readout buffers of the modules and of the benchmark's builds.
extern char ModuleAltitudeText[16], ModulePressureText[16];
extern char BenchAltitudeText[16], BenchPressureText[16];
