// The altimeter's two text callbacks as a conventional build would write them: the same variables
// refreshed in the same order, the same units rule and the same x87 arithmetic (the framework's
// own primitives) as the module, but the readout formatted by the C runtime's snprintf("%5.0f") /
// ("%4.0f") instead of the module's own routine. Timed beside the module's callbacks, the
// difference is the formatting.
//
// Two C runtimes are on offer to a Windows program built with this toolchain: the toolchain's own
// snprintf (mingw-w64's, linked statically; what plain `snprintf` names here) and the system's
// msvcrt.dll `_snprintf` (what a build of the host's era would have called; under Wine it is Wine's).
#pragma once

#include "bench_records.h"

namespace snprintf_readouts {

double HOST_CALL AltitudeText(uint32_t unused);        // toolchain snprintf
double HOST_CALL PressureText(uint32_t unused);
double HOST_CALL AltitudeTextMsvcrt(uint32_t unused);  // msvcrt.dll _snprintf
double HOST_CALL PressureTextMsvcrt(uint32_t unused);

}  // namespace snprintf_readouts
