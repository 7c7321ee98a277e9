// The six element callbacks as a gauge is usually written: the same computations in plain double
// arithmetic and comparisons, with no care for the host's x87 control word (so exact only when the
// host's word already rounds to 53 bits), the units selector compared as a double, and the
// readouts written by the C runtime's sprintf. Built with the modules' flags and run on the
// benchmark's own records (bench_records.h), which the runs give the modules' values, so that each
// module callback can be timed beside the callback a gauge author would have written.
#pragma once

#include "bench_records.h"

namespace conventional {

double HOST_CALL ShortHandValue(HostVariable* source);
double HOST_CALL LongHandValue(HostVariable* source);
double HOST_CALL AltitudeText(uint32_t unused);
double HOST_CALL PressureText(uint32_t unused);
double HOST_CALL MainNeedleValue(HostVariable* source);
double HOST_CALL SecondNeedleValue(HostVariable* source);

}  // namespace conventional
