/*
 * Reads module names from the environment and turns them into the list and the test names that
 * generic tests use.
 */
#include "module_under_test.h"

#include <cstdlib>

const char* ModuleUnderTest() {
    // The static string is filled on the first call and keeps its own copy, so the returned
    // pointer stays valid for later callers.
    static const std::string name = [] {
        const char* value = std::getenv("GAUGE_MODULE");
        return std::string(value ? value : "");
    }();
    return name.c_str();
}

std::vector<std::string> EveryModule() {
    std::vector<std::string> modules;
    const char* value = std::getenv("GAUGE_MODULES");
    std::string list = value ? value : ModuleUnderTest();
    // Empty entries are skipped: "a.gau,,b.gau," gives two names, and an empty list gives none.
    for (size_t start = 0; start <= list.size();) {
        size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) modules.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return modules;
}

std::string TestNameOf(const std::string& module_file) {
    std::string name = module_file.substr(0, module_file.find('.'));
    for (char& c : name)
        if (c == '-') c = '_';
    return name.empty() ? "none" : name;
}

std::string ModuleUnderTestProblem() {
    if (*ModuleUnderTest() != 0) return "";
    return "GAUGE_MODULE is not set: ctest sets it for each module; by hand, run the test with "
           "GAUGE_MODULE=tarvik.gau (any module in the build's modules folder)";
}
