#include "findings.h"

#include <cstdio>

void PrintFindings(const CallTimer&, const std::vector<CallbackRuns>&, const PartRuns&,
                   const std::vector<LifecycleRuns>&,
                   const std::vector<std::pair<std::string, ModuleLayout>>&) {
    std::printf("(findings to come)\n");
}
