#pragma once
// Text taken from the file is shown as it is only where it is plain printable ASCII.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace inspect {

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8(const std::vector<uint16_t>& units);
// For people: printable ASCII kept, a backslash or double quote escaped, every other byte as \xNN.
std::string printable(std::string_view text);
// The shortest decimal text that reads back as the same double ("0.3048", "1200", "-0").
std::string shortest_double(double value);
}  // namespace inspect
