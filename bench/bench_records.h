// The records of the benchmark's own builds of the routines (the floors and the snprintf
// readouts): a service table word, the altimeter's three stand-alone variables and
// two readout buffers. The run gives them the same values as the module's own records.
#pragma once

#include "../framework/module_records.h"

struct BenchRecords {
    PanelServices* services = nullptr;
    HostVariable units = {.token = 335};
    HostVariable altitude = {.token = 74};
    HostVariable pressure = {.token = 342};
    char* altitude_text = nullptr;
    char* pressure_text = nullptr;
};
extern BenchRecords Bench;

// The services word as the modules read it: afresh before every call, never cached.
inline PanelServices& BenchPanel() { return **static_cast<PanelServices* volatile*>(&Bench.services); }
