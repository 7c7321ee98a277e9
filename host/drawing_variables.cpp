/*
 * Holds the table of known simulation variables and turns their values into readable text. Lookup
 * and listing both walk the one table, while ValueMeaning has its own case for each token and must
 * be kept in step with it. The altitude's unit depends on another variable, which ValueMeaning
 * asks for through `value_of`.
 */
#include "drawing_variables.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Conversions the known variables' meanings use.
constexpr double kMetresPerFoot = 0.3048;
constexpr double kSixteenthsPerMillibar = 16.0;
constexpr double kCelsiusPerTemperatureUnit = 0.0525;  // the temperature gauge's scale

// A number as a reading: up to `decimals` places, without trailing zeros; words for the rest.
std::string Reading(double value, int decimals) {
    if (std::isnan(value)) return "not a number";
    if (std::isinf(value)) return value > 0 ? "+infinity" : "-infinity";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    std::string reading = text;
    // Zeros are cut only after a decimal point, or "100" would shrink to "1". "762.00" becomes
    // "762." and then "762".
    if (reading.find('.') != std::string::npos) {
        reading.erase(reading.find_last_not_of('0') + 1);
        if (reading.back() == '.') reading.pop_back();
    }
    // A small negative can round to nothing: -0.001 at two places is "-0.00", cut to "-0", and
    // reads "0".
    return reading == "-0" ? "0" : reading;
}

}  // namespace

const std::vector<KnownVariable>& KnownVariables() {
    // Built once and kept until the program ends, so pointers from FindKnownVariable stay valid.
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

bool AltitudeInMetres(double units) {
    const double metric = 2.0;
    // Compares bits, with no tolerance: a value one step above 2.0 means feet.
    return std::memcmp(&units, &metric, sizeof units) == 0;
}

std::string ValueMeaning(uint32_t token, double value, const std::function<double(uint32_t)>& value_of) {
    bool known = token == 74 || token == 335 || token == 342 || token == 144;
    // Such a value is given in words with no unit. 335 is left out because any value there has a
    // meaning: NaN selects feet.
    if (known && token != 335 && !std::isfinite(value)) return Reading(value, 0);
    switch (token) {
        case 74:
            if (AltitudeInMetres(value_of(335))) return Reading(value, 2) + " m";
            return Reading(value, 2) + " ft = " + Reading(value * kMetresPerFoot, 2) + " m";
        case 335:
            return AltitudeInMetres(value) ? "metres" : "feet";
        case 342:
            // Four places hold a sixteenth exactly: 16213 / 16 = 1013.3125.
            return Reading(value / kSixteenthsPerMillibar, 4) + " mb";
        case 144:
            // 400 units give 400 * 0.0525 = 21 degrees.
            return Reading(value * kCelsiusPerTemperatureUnit, 2) + " \u00B0C";
        default:
            return "";
    }
}
