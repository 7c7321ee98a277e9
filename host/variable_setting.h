// The TOKEN=VALUE syntax in which a person gives a host variable its value: on gauge-preview's
// command line (--set), on a scenario's lines and in the workbench's boxes. One parser, so that
// what one program accepts every other accepts too.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// A token: decimal digits only, at most 4294967295.
bool ParseToken(const std::string& text, uint32_t& token);

// A value: a decimal number ("2500", "-0.5", "1e3", ".5"), or "nan", "inf", "+inf", "-inf" in
// any case. Nothing else: no spaces, no trailing characters, no hexadecimal, nothing that overflows
// a double. On failure `why` says what is wrong.
// `beyond_range`, when given, tells a number too large for a double from text that is no number.
bool ParseValue(const std::string& text, double& value, std::string& why,
                bool* beyond_range = nullptr);

// "TOKEN=VALUE" as a whole. On failure `why` says what is wrong with it, without repeating it.
bool ParseSetting(const std::string& text, uint32_t& token, double& value, std::string& why,
                  bool* beyond_range = nullptr);

// A command line's --set: `setting` parsed into `values`; on failure `error` is the whole message
// ("--set 74=12abc: ...").
bool TakeSetOption(const std::string& setting, std::map<uint32_t, double>& values, std::string& error);
