/*
 * Keeps the closed list of x87 control words and turns hexadecimal text into one of them; a
 * well-formed number outside the list is refused like malformed text.
 */
#include "control_words.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

const std::vector<ControlWordChoice>& ControlWordChoices() {
    static const std::vector<ControlWordChoice> choices = {
        {0x027F, "53-bit precision, as Windows starts a program"},
        {0x037F, "64-bit precision, as Wine and many C runtimes start one"},
        {0x007F, "24-bit precision, as Direct3D leaves it"},
    };
    return choices;
}

bool ParseControlWord(const std::string& text, uint16_t& word) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    // Four digits at most keep the value within 16 bits: "37f" passes, "0x0027F" does not. A bare
    // "0x" keeps its prefix and fails on the x.
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    auto value = uint16_t(std::strtoul(digits.c_str(), nullptr, 16));
    for (const ControlWordChoice& choice : ControlWordChoices())
        if (choice.word == value) {
            word = value;
            return true;
        }
    return false;
}
