// Compiled for SSE2 doubles (CMakeLists.txt): every operation rounded once, to 53 bits.
#include "sse2_reference.h"

double PlainHandReference(double value) { return value * 0.36 - 90.0; }
