// The goals section of the report: for each goal whether this run met it, and for each one missed,
// where the time or the bytes go, worded from the run's own figures.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "bench_runs.h"
#include "module_layout.h"

void PrintFindings(const CallTimer& timer, const std::vector<CallbackRuns>& callbacks,
                   const PartRuns& parts, const std::vector<LifecycleRuns>& lifecycle,
                   const std::vector<std::pair<std::string, ModuleLayout>>& layouts);
