// What the soak programs share: their command line, the report of a fault with the input that
// caused it, and the comparison of the process after the first hundred rounds with the end.
#pragma once

#include <cstddef>
#include <string>

#include "process_footprint.h"

// The round after which the soak programs take the footprint they compare the end with: the
// hundredth (by then every cache the host and the libraries fill once is full), or a third of
// the way in for the short runs of the test command.
inline long SettledAfter(long rounds) { return rounds >= 300 ? 100 : rounds / 3 > 0 ? rounds / 3 : 1; }
// How much more memory the end may hold than that without counting as growth: a frame's pictures
// come and go, and the memory held between frames moves by about 400 KB with them. A leak of 100
// bytes a round passes it within the soak's 10,000 rounds; handles and GDI objects must match.
constexpr size_t kMemorySlack = 1024 * 1024;

// The input of the round under way, in words a person can run again. A fault, whether the drawing
// host's guard caught it in the module (ReportModuleFault) or nothing did, writes it to the failure
// file and to standard error; the program then ends with status 3.
void SetCurrentInput(const std::string& words);
void ReportFaultsTo(const std::string& failure_file);
int ReportModuleFault(const std::string& fault);

// Reads "PROGRAM MODULE COUNT [SEED] [FAILURE_FILE]"; false, with the usage printed, when it does not parse.
struct SoakArguments {
    std::string module;
    long count = 0;
    unsigned seed = 1;
    std::string failure_file;
};
bool ParseSoakArguments(int argc, char** argv, bool takes_seed, SoakArguments& arguments);

// The module's full path: a bare name is looked up in the build's modules folder.
std::string ResolvedModule(const std::string& given);

// Compares the footprint after `settled_after` rounds with the one at the end and prints the line
// the soak script keeps; returns the process's exit status (0, or 1 when something grew).
int ReportFootprints(const char* program, const std::string& what, long settled_after, const Footprint& settled,
                     const Footprint& end, double seconds, const std::string& failure_file);
