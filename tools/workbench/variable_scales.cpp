/*
 * Maps host values to slider positions and back, and writes values as text. ScaleFor gives a first
 * value, a step and a count of positions in host units, and ValueAt and PositionOf work from these
 * alone. A value between two steps is therefore lost on the slider, while ValueText keeps it
 * exactly.
 */
#include "variable_scales.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "drawing_variables.h"

namespace {
constexpr double kSixteenthsPerMillibar = 16.0;
constexpr double kCelsiusPerTemperatureUnit = 0.0525;

SliderScale Scale(double first, double last, double step, std::string low, std::string high) {
    // Rounded, not cut off: 1500 degrees in steps of one, both divided by 0.0525, may come out
    // just under 1500.
    return {first, step, int(std::lround((last - first) / step)), std::move(low), std::move(high)};
}
}  // namespace

double SliderScale::ValueAt(int position) const { return first + position * step; }

int SliderScale::PositionOf(double value) const {
    if (std::isnan(value)) return 0;
    double position = std::round((value - first) / step);
    // Held to the ends while still a double, because converting an infinity to int is undefined.
    if (position < 0) return 0;
    if (position > positions) return positions;
    return int(position);
}

SliderScale ScaleFor(uint32_t token, bool metres) {
    switch (token) {
        case 74: {
            const char* unit = metres ? " m" : " ft";
            return Scale(-1000, 15000, 5, std::string("-1000") + unit, std::string("15000") + unit);
        }
        case 342:
            return Scale(900 * kSixteenthsPerMillibar, 1100 * kSixteenthsPerMillibar, 1, "900 mb",
                         "1100 mb");
        case 144:
            return Scale(0, 1500 / kCelsiusPerTemperatureUnit, 1 / kCelsiusPerTemperatureUnit,
                         "0 \u00B0C", "1500 \u00B0C");
        default:
            return Scale(-1000, 1000, 1, "-1000", "1000");
    }
}

std::string RowLabel(uint32_t token) {
    const KnownVariable* known = FindKnownVariable(token);
    return std::to_string(token) + (known ? std::string(" ") + known->name : " (not known to this host)");
}

std::string ValueText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    char text[40];
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        std::snprintf(text, sizeof text, "%.0f", value);  // whole numbers without an exponent
        return text;
    }
    // Seventeen significant digits bring back any finite double, so the last try always fits; 0.1
    // stops at one digit.
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}
