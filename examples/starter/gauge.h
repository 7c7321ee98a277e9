// The gauge's records and callbacks, as the module hands them to the host.
#pragma once

#include "framework/gauge_routines.h"

extern "C" {
extern GaugeHeader Header;
extern StaticImageElement Face;
extern NeedleElement Pointer;

double HOST_CALL PointerValue(HostVariable* source);
}

// No mouse areas and no stand-alone variables: the routines hand the host an empty mouse list, and
// the needle reads its own source, which the host keeps current.
using Routines = GaugeRoutines<Header, Face>;
