// The vertical speed indicator's records and callbacks, as the module hands them to the host.
#pragma once

#include "framework/gauge_routines.h"

extern "C" {
extern GaugeHeader Header;
extern StaticImageElement Face;
extern StringElement Readout;
extern NeedleElement Pointer;

// Stand-alone: initialised by GaugeInitialize, refreshed by the readout before each read.
extern HostVariable VerticalSpeedVar;

double HOST_CALL PointerValue(HostVariable* source);
double HOST_CALL ReadoutText(uint32_t unused);
}

// No mouse areas: the routines hand the host an empty mouse list.
using Routines = GaugeRoutines<Header, Face, NoMouseRects, StandaloneVariables<VerticalSpeedVar>>;
