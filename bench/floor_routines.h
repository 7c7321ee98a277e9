// The floor: for each callback and lifecycle routine of the modules, the least a routine of the same
// shape can do. It takes the same arguments, makes the same service calls in the same order, reads
// its variable and returns it, and computes nothing. Built with the modules' compiler flags, so the
// gap between a module routine and its floor is the module's own work: arithmetic, x87 control-word
// switches and, for readouts, formatting.
#pragma once

#include "bench_records.h"

namespace floor_routines {

// Altimeter hands: refresh the units selector, return the source's value.
double HOST_CALL HandValue(HostVariable* source);
// Temperature needles: no service call at all, return the source's value.
double HOST_CALL NeedleValue(HostVariable* source);
// Readouts: refresh what the readout refreshes, in the same order, return the value read.
double HOST_CALL AltitudeText(uint32_t unused);
double HOST_CALL PressureText(uint32_t unused);

// Lifecycle routines, each with the service calls of its stage.
uint32_t HOST_CALL Query();
uint32_t HOST_CALL Install(uint32_t word);
uint32_t HOST_CALL InitializeThreeVariables();  // the altimeter's: three variables, then elements
uint32_t HOST_CALL InitializeElementsOnly();    // the temperature gauge's
uint32_t HOST_CALL Update();
uint32_t HOST_CALL Generate(uint32_t word);
uint32_t HOST_CALL Draw();
uint32_t HOST_CALL Kill();

}  // namespace floor_routines
