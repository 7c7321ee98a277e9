#include "drawing_variables.h"

#include <cstdio>

const std::vector<KnownVariable>& KnownVariables() {
    static const std::vector<KnownVariable> table = {
        {74, "altitude", "feet, or metres when 335 is 2", 0.0},
        {335, "altitude units selector", "2 means metres, anything else feet", 0.0},
        // The standard atmosphere's sea-level pressure, 1013.25 mb, so an unset setting reads sensibly.
        {342, "pressure setting", "sixteenths of a millibar", 16212.0},
        {144, "temperature", "host units; the temperature gauge shows 0.0525 degrees C per unit", 0.0},
    };
    return table;
}

const KnownVariable* FindKnownVariable(uint32_t token) {
    for (const KnownVariable& variable : KnownVariables())
        if (variable.token == token) return &variable;
    return nullptr;
}

std::string DescribeKnownVariables() {
    std::string text;
    for (const KnownVariable& variable : KnownVariables()) {
        char line[160];
        std::snprintf(line, sizeof line, "  %4u  %s (%s), %g until set\n", variable.token,
                      variable.name, variable.unit, variable.initial_value);
        text += line;
    }
    return text;
}
