/*
 * Makes each stage's service calls through BenchPanel() and hands back either a variable's raw
 * value or the result of the last call. The hand and readout routines work on the shared Bench
 * records, the lifecycle routines on one background element and one short mouse list private to
 * this file. The order of the calls is part of what is measured, so it must follow the modules'
 * routines.
 */
#include "floor_routines.h"

#include "../framework/mouse_records.h"

BenchRecords Bench;

namespace {
GaugeHeader FloorHeader = {};
StaticImageElement FloorBackground = {};
// One region of zero size, followed by the markers that end the region and the list.
MouseRect FloorMouseRects[3] = {Region(0, 0, 0, 0, 0), EndOfRegion(), EndOfList()};
ElementHeader* First() { return &FloorBackground.header; }
}  // namespace

namespace floor_routines {

// The refreshed selector is not read: the call is made for its cost alone.
double HOST_CALL HandValue(HostVariable* source) {
    BenchPanel().RefreshVariable(&Bench.units);
    return source->value;
}

double HOST_CALL NeedleValue(HostVariable* source) { return source->value; }

double HOST_CALL AltitudeText(uint32_t) {
    // Both variables are refreshed although only the altitude is returned.
    BenchPanel().RefreshVariable(&Bench.altitude);
    BenchPanel().RefreshVariable(&Bench.units);
    return Bench.altitude.value;
}

double HOST_CALL PressureText(uint32_t) {
    BenchPanel().RefreshVariable(&Bench.pressure);
    return Bench.pressure.value;
}

uint32_t HOST_CALL Query() { return BenchPanel().QueryElements(First()); }

uint32_t HOST_CALL Install(uint32_t word) {
    BenchPanel().InstallElements(First(), word);
    BenchPanel().InstallMouseRects(FloorMouseRects, &FloorHeader, FloorBackground.image_ref + 4);
    return BenchPanel().RegisterMouseRects(FloorMouseRects, &FloorHeader);
}

uint32_t HOST_CALL InitializeThreeVariables() {
    BenchPanel().InitializeVariable(&Bench.units);
    BenchPanel().InitializeVariable(&Bench.altitude);
    BenchPanel().InitializeVariable(&Bench.pressure);
    return BenchPanel().InitializeElements(First());
}

uint32_t HOST_CALL InitializeElementsOnly() { return BenchPanel().InitializeElements(First()); }

uint32_t HOST_CALL Update() { return BenchPanel().UpdateElements(First()); }

uint32_t HOST_CALL Generate(uint32_t word) { return BenchPanel().GenerateElements(First(), word); }

uint32_t HOST_CALL Draw() { return BenchPanel().DrawElements(First()); }

uint32_t HOST_CALL Kill() {
    BenchPanel().UnregisterMouseRects(FloorMouseRects, &FloorHeader);
    return BenchPanel().KillElements(First());
}

}  // namespace floor_routines
