// Every result the runs rely on, checked before anything is timed: a fast wrong answer is no
// benchmark. The modules must give the known answers under every host control word; the snprintf
// builds must show the same texts; the candidate readouts must match the modules bit for bit.
#pragma once

#include <string>
#include <vector>

#include "bench_gauges.h"

// Exits with the first wrong module or snprintf result, naming what was expected and what came.
void CheckKnownResults(const Gauges& gauges);

// Each input and control word where a candidate readout differs from the module's callback (at most
// `limit` of them; none when they agree everywhere), and how many input values were tried.
struct CandidateCheck {
    size_t values = 0;
    std::vector<std::string> mismatches;
};
CandidateCheck CheckCandidates(const Gauges& gauges, size_t limit = 8);
