// Candidate rewrites of the six element callbacks, measured beside the modules' own to show what
// would bring them nearer their floor. They live here only to be measured: the modules do not use
// them. Each gives the same result, bit for bit, and the same readout text as the module's callback
// under any host control word; the benchmark checks that on a table of inputs before it times them.
//
// What differs from the modules' callbacks (cost_parts.h measures each ingredient):
//  - A product is scaled into the x87's own subnormal range only when the input is small enough for
//    the result to be subnormal (below 2^-959, read from the variable's exponent bits in place);
//    otherwise the plain product, rounded at 53 bits, is already the double.
//  - Constant factors stay constants: only the host's value passes through memory into the
//    window, so no double is put together from two 32-bit stores and loaded back at once.
//  - The x87 is switched only when the host's word does not already round to 53 bits and to
//    nearest (Windows' start-up word does), and at most once per callback: the units rule and the
//    hand angle share one window.
//  - The pressure's division by 16 is exact at 53 or 64 bits of precision for every result that
//    stays normal, so it switches only under 24-bit precision or for tiny values.
// The readouts are formatted by the module's own FormatReadout.
#pragma once

#include "bench_records.h"

namespace candidate {

double HOST_CALL ShortHandValue(HostVariable* source);
double HOST_CALL LongHandValue(HostVariable* source);
double HOST_CALL AltitudeText(uint32_t unused);
double HOST_CALL PressureText(uint32_t unused);
double HOST_CALL MainNeedleValue(HostVariable* source);
double HOST_CALL SecondNeedleValue(HostVariable* source);

}  // namespace candidate
