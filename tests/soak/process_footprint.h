// What a process holds, measured so that two moments can be compared: memory, kernel handles, GDI
// objects and the modules it has loaded. Counts as Windows reports them, or, where Wine does not
// report them (GetProcessMemoryInfo's private bytes, GetProcessHandleCount, GetGuiResources all
// answer 0 there), counted another way that gives the same figure on both.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Footprint {
    size_t private_bytes = 0;          // committed memory of the process's own
    size_t working_set = 0;            // resident memory
    unsigned handles = 0;              // kernel handles
    unsigned gdi_objects = 0;
    std::vector<std::string> modules;  // loaded modules' file names, sorted
};

Footprint MeasureFootprint();

// Empty when `later` holds no more than `earlier`: the same handles, GDI objects and modules, and
// memory within `memory_slack` bytes; otherwise what grew, one line each.
std::string FootprintGrowth(const Footprint& earlier, const Footprint& later, size_t memory_slack);

// "private 5.31 MB, working set 14.20 MB, 33 handles, 45 GDI objects, 27 modules".
std::string Describe(const Footprint& footprint);
