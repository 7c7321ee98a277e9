// The metric altimeter: records and callbacks of tarvik.gau.
#pragma once

#include "../framework/gauge_routines.h"

extern "C" {
extern GaugeHeader AltimeterHeader;
extern StaticImageElement AltimeterBackground;
extern StringElement AltitudeReadout;
extern StringElement PressureReadout;
extern NeedleElement ShortHand;
extern NeedleElement LongHand;
extern MouseList<3> AltimeterMouseRects;

// Stand-alone variables: initialised by GaugeInitialize, refreshed by the callbacks before each read.
extern HostVariable UnitsVar;
extern HostVariable AltitudeVar;
extern HostVariable PressureVar;

double HOST_CALL ShortHandValue(HostVariable* source);
double HOST_CALL LongHandValue(HostVariable* source);
double HOST_CALL AltitudeText(uint32_t unused);
double HOST_CALL PressureText(uint32_t unused);
}

using AltimeterRoutines = GaugeRoutines<AltimeterHeader, AltimeterBackground, AltimeterMouseRects,
                                        StandaloneVariables<UnitsVar, AltitudeVar, PressureVar>>;
