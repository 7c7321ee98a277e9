// A folder of a test's own under the temporary folder, for the files it writes and the programs it
// runs write.
#pragma once

#include <string>

// Makes "<temporary folder><prefix>-<process id>\" and returns it, with its trailing backslash.
std::string MakeScratchFolder(const std::string& prefix);

// Removes the files of a folder MakeScratchFolder made, and the folder. Only such a folder: a path
// that is empty or not below the temporary folder is left alone, so that a fixture whose set-up
// stopped early can never empty the folder the test was started in.
void RemoveScratchFolder(const std::string& folder);
