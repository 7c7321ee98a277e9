#pragma once
// Warnings about what a host would do wrong with a module that reads without error: a module file
// whose export table names another file, an element whose bitmap the resources do not hold, and an
// element whose kind disagrees with its record, as its size and the words the links reach show.

#include <string_view>

#include "gauge_module.h"

namespace inspect {

// `file_name`, when given, is the name of the file the module was read from.
void check_what_a_host_reads(ModuleReport& report, std::string_view file_name);

}  // namespace inspect
