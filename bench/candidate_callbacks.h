// A candidate rewrite of the pressure readout, measured beside the module's own to show what would
// bring it nearer its floor. It lives here only to be measured: the module does not use it. It
// gives the same result, bit for bit, and the same text as the module's callback under any host
// control word; the benchmark checks that on a table of inputs before it times it.
//
// What differs from the module's PressureText (cost_parts.h measures both ways): the division by
// 16 is a product with 1/16, which is exact at 53 or at 64 bits of precision for every result that
// stays normal, so it needs the framework's window only under 24-bit precision or for a tiny
// input. Everything else, FormatReadout included, is the module's.
#pragma once

#include "bench_records.h"

namespace candidate {

double HOST_CALL PressureText(uint32_t unused);

}  // namespace candidate
