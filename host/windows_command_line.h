// A Windows command line: a program started with arguments gets one string, which its C runtime
// splits again. Quoted here so that every argument reads back as it was given.
#pragma once

#include <string>
#include <vector>

// `program` and `args`, each in quotes, backslashes doubled where a quote follows them.
std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);
