// Runs a program of the build as its own process, as a person runs it from a command line, and
// collects what it says.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

struct ProgramRun {
    DWORD status = 0xFFFFFFFF;  // exit status; 0xFFFFFFFF when the program could not be started
    std::string output;         // standard output and standard error together
};

// The folder of the running test program: the build's bin/ folder, where its programs are.
std::string BinFolder();

// The command line that starts `program` (a path) with `args`, each quoted as the C runtime reads
// arguments back.
std::string CommandLine(const std::string& program, const std::vector<std::string>& args);

// Runs `program` with `args` to its end.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args);
