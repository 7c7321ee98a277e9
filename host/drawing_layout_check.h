// Whether a loaded library is a gauge module this host can drive: its records have the layout and
// marks the host expects, and every address the host will follow lies inside the library's image,
// so that a stray DLL is turned away with a reason instead of crashing the host.
#pragma once

#include <string>

#include "gauge_module.h"

// Empty when the module can be driven; otherwise what is wrong, as a phrase ("its Linkage ...").
std::string GaugeLayoutProblem(const GaugeModule& module);

// Empty when `path` is a file that can be loaded as a 32-bit Windows library; otherwise what is
// wrong with it, as a sentence naming the file. Reads the file's headers only, loads nothing.
std::string ModuleFileProblem(const std::string& path);
