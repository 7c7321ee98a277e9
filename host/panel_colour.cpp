/*
 * Checks the length and the digits before converting, because strtoul alone would also take
 * leading spaces, a sign or "0x".
 */
#include "panel_colour.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

bool ParsePanelColour(const std::string& text, uint32_t& colour) {
    if (text.size() != 6 || !std::all_of(text.begin(), text.end(),
                                         [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    colour = uint32_t(std::strtoul(text.c_str(), nullptr, 16));
    return true;
}
