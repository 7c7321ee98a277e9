// The simulation variables this host knows, by token, with the value each has until it is set.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct KnownVariable {
    uint32_t token;
    const char* name;
    const char* unit;
    double initial_value;
};

const std::vector<KnownVariable>& KnownVariables();
const KnownVariable* FindKnownVariable(uint32_t token);
// One line per known variable, for messages: "  74  altitude (feet, or metres when 335 is 2)".
std::string DescribeKnownVariables();
