// The temperature gauge: records and callbacks of morvel.gau.
#pragma once

#include "../framework/gauge_routines.h"

extern "C" {
extern GaugeHeader TemperatureHeader;
extern StaticImageElement TemperatureBackground;
extern NeedleElement SecondNeedle;
extern NeedleElement MainNeedle;
extern PointTable<2> MainNeedlePoints;
extern ConditionList NeedleConditions;
extern MouseList<5> TemperatureMouseRects;

double HOST_CALL MainNeedleValue(HostVariable* source);
double HOST_CALL SecondNeedleValue(HostVariable* source);
}

// No stand-alone variables: both needles read their own source, which the host keeps current.
using TemperatureRoutines =
    GaugeRoutines<TemperatureHeader, TemperatureBackground, TemperatureMouseRects>;
