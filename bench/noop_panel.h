// A service table whose twelve services do nothing: each takes its arguments, returns 0 and touches
// nothing. With it, a timed call costs the module's own work plus the bare calls into the host,
// which is what the floor routines pay too.
#pragma once

#include "../framework/module_records.h"

PanelServices* NoopPanel();
