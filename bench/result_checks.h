// Every result the runs rely on, checked before anything is timed: a fast wrong answer is no
// benchmark. The modules must give the known answers under every host control word, and the
// snprintf builds must show the same texts.
#pragma once

#include "bench_gauges.h"

// Exits with the first wrong module or snprintf result, naming what was expected and what came.
void CheckKnownResults(const Gauges& gauges);
