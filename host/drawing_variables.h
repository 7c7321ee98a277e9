// The simulation variables this host knows, by token, with the value each has until it is set.
#pragma once

#include <cstdint>
#include <functional>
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

// What a value of a known variable means, in words a pilot reads, or "" for a token this host does
// not know: "2500 ft = 762 m" (74, the units given by 335 through `value_of`), "metres" (335),
// "1013.25 mb" (342), "600 °C" (144, on the temperature gauge's scale); "not a number",
// "+infinity" or "-infinity" for a value that is not finite. UTF-8.
std::string ValueMeaning(uint32_t token, double value, const std::function<double(uint32_t)>& value_of);

// Whether 335 = `units` puts the altitude in metres: exactly 2.0, every bit, as the altimeter tests.
bool AltitudeInMetres(double units);
