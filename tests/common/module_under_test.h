// The gauge module a generic test runs on. ctest runs every generic test once for each module the
// build makes, with GAUGE_MODULE holding that module's file name ("tarvik.gau") and GAUGE_MODULES
// the names of all of them, separated by commas.
#pragma once

#include <string>
#include <vector>

// The module's file name, or "" when GAUGE_MODULE is not set.
const char* ModuleUnderTest();

// Every module the build made, the one under test included.
std::vector<std::string> EveryModule();

// "tarvik" for "tarvik.gau", with '-' as '_': a module's part of a test name.
std::string TestNameOf(const std::string& module_file);

// Why the module cannot be tested, or "" when GAUGE_MODULE names one.
std::string ModuleUnderTestProblem();
