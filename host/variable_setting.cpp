/*
 * Turns TOKEN=VALUE text into a number pair by checking the spelling first and converting second,
 * because the C conversion functions alone would also take leading blanks, hexadecimal and
 * trailing text. ParseSetting splits the text and passes the halves to ParseToken and ParseValue;
 * TakeSetOption adds the option's name to their message. Each parser reports failure by returning
 * false.
 */
#include "variable_setting.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// The unsigned char parameter matters: isdigit is undefined for negative char values.
bool IsDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [](unsigned char c) { return std::isdigit(c); });
}

std::string Lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A decimal number: sign, digits with an optional point (at least one digit), optional exponent.
bool IsDecimalNumber(const std::string& text) {
    size_t i = 0, n = text.size();
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    // Counts digits on both sides of the point, so "5." and ".5" pass while "." and "-" do not.
    size_t digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
    }
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        size_t start = i;
        while (i < n && std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
        // An exponent needs a digit of its own: "1e" and "1e+" are refused.
        if (i == start) return false;
    }
    return i == n;
}

}  // namespace

bool ParseToken(const std::string& text, uint32_t& token) {
    // Ten digits are enough for 4294967295 and cannot overflow the 64-bit conversion; leading
    // zeros count towards the ten.
    if (!IsDigits(text) || text.size() > 10) return false;
    unsigned long long wide = std::strtoull(text.c_str(), nullptr, 10);
    if (wide > std::numeric_limits<uint32_t>::max()) return false;
    token = uint32_t(wide);
    return true;
}

bool ParseValue(const std::string& text, double& value, std::string& why, bool* beyond_range) {
    if (beyond_range) *beyond_range = false;
    std::string word = Lower(text);
    if (word == "nan") {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (word == "inf" || word == "+inf" || word == "-inf") {
        value = (word[0] == '-' ? -1 : 1) * std::numeric_limits<double>::infinity();
        return true;
    }
    if (text.empty()) {
        why = "no value after '='";
        return false;
    }
    if (!IsDecimalNumber(text)) {
        why = "'" + text + "' is not a number (write e.g. 2500, -0.5, 1e3, nan or inf)";
        return false;
    }
    // strtod sets errno on a range error but never clears it, so an older ERANGE would be mistaken
    // for this one's.
    errno = 0;
    value = std::strtod(text.c_str(), nullptr);
    // ERANGE can also report underflow, hence the test for infinity: "1e999" fails here, "1e-999"
    // is accepted.
    if (errno == ERANGE && std::isinf(value)) {
        why = "'" + text + "' is too large for a double";
        if (beyond_range) *beyond_range = true;
        return false;
    }
    return true;  // a value too small for a double becomes 0 or a subnormal, as in the simulator
}

bool ParseSetting(const std::string& text, uint32_t& token, double& value, std::string& why,
                  bool* beyond_range) {
    // Cleared here too, since the returns below come before ParseValue could do it.
    if (beyond_range) *beyond_range = false;
    // Splits at the first '=', so "74=1=2" fails on the value "1=2" and "=5" on an empty token.
    size_t equals = text.find('=');
    if (equals == std::string::npos) {
        why = "expected TOKEN=VALUE";
        return false;
    }
    std::string token_text = text.substr(0, equals);
    if (!ParseToken(token_text, token)) {
        why = "'" + token_text + "' is not a token number";
        return false;
    }
    // When the value is refused, token has already been written.
    return ParseValue(text.substr(equals + 1), value, why, beyond_range);
}

bool TakeSetOption(const std::string& setting, std::map<uint32_t, double>& values, std::string& error) {
    uint32_t token = 0;
    double value = 0;
    std::string why;
    if (!ParseSetting(setting, token, value, why)) {
        error = "--set " + setting + ": " + why;
        return false;
    }
    // Reached only by a valid setting, so a failure leaves values unchanged; a token given twice
    // keeps the later value.
    values[token] = value;
    return true;
}
