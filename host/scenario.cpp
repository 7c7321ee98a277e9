#include "scenario.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "variable_setting.h"

namespace {

// Shortest text that reads back as the same double, for messages ("3.5 after 4").
std::string Number(double value) {
    char text[32];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream stream(line);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

}  // namespace

std::map<uint32_t, double> Scenario::ValuesAt(double seconds) const {
    // The state of every line up to the last one at or before `seconds`.
    std::map<uint32_t, double> state;
    size_t next = 0;
    while (next < lines.size() && (next == 0 || lines[next].seconds <= seconds)) {
        for (const auto& [token, value] : lines[next].settings) state[token] = value;
        ++next;
    }
    if (next == lines.size()) return state;
    // At a line's own time its values are the line's exactly (a -0 stays -0); a time before the
    // first line, or NaN, gets the first line's state.
    const ScenarioLine& before = lines[next - 1];
    if (!(seconds > before.seconds)) return state;

    // Between line next-1 and line next: every token set at both ends moves linearly. std::lerp
    // keeps a value that does not change exactly as it is, and cannot overflow between ends of
    // opposite sign.
    const ScenarioLine& after = lines[next];
    double fraction = (seconds - before.seconds) / (after.seconds - before.seconds);
    for (auto& [token, value] : state) {
        auto target = after.settings.find(token);
        if (target == after.settings.end()) continue;  // not named again: keeps its value
        double to = target->second;
        if (!std::isfinite(value) || !std::isfinite(to)) continue;  // holds until the later line
        value = std::lerp(value, to, fraction);
    }
    return state;
}

std::set<uint32_t> Scenario::Tokens() const {
    std::set<uint32_t> tokens;
    for (const ScenarioLine& line : lines)
        for (const auto& [token, value] : line.settings) tokens.insert(token);
    return tokens;
}

LineParse ParseScenarioLine(const std::string& text, ScenarioLine& line, std::string& error) {
    line = {};
    std::string content = text.substr(0, text.find('#'));
    std::vector<std::string> words = Words(content);  // also drops a '\r' before the line's end
    if (words.empty()) return LineParse::kBlank;
    std::string why;
    if (!ParseValue(words[0], line.seconds, why) || !std::isfinite(line.seconds)) {
        error = "'" + words[0] + "' is not a time in seconds (a line starts with the time, then "
                "TOKEN=VALUE settings)";
        return LineParse::kBad;
    }
    if (words.size() == 1) {
        error = "no TOKEN=VALUE after the time " + words[0];
        return LineParse::kBad;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        uint32_t token = 0;
        double value = 0;
        bool beyond_range = false;
        if (!ParseSetting(words[i], token, value, why, &beyond_range)) {
            error = "'" + words[i] + "': " + why;
            return beyond_range ? LineParse::kBeyondRange : LineParse::kBad;
        }
        if (!line.settings.emplace(token, value).second) {
            error = "token " + std::to_string(token) + " is set twice on one line";
            return LineParse::kBad;
        }
    }
    return LineParse::kLine;
}

bool ParseScenario(const std::string& text, const std::string& name, Scenario& out,
                   std::string& error) {
    out = {};
    Scenario scenario;
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    auto fail = [&](const std::string& what) {
        error = (name.empty() ? "line " + std::to_string(number) : name + ":" + std::to_string(number)) +
                ": " + what;
        return false;
    };
    while (std::getline(stream, line)) {
        ++number;
        // An editor on Windows may open the file with a byte-order mark.
        if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
        ScenarioLine parsed;
        std::string why;
        LineParse kind = ParseScenarioLine(line, parsed, why);
        if (kind == LineParse::kBlank) continue;
        if (kind != LineParse::kLine) return fail(why);
        parsed.line_number = number;
        if (!scenario.lines.empty() && parsed.seconds <= scenario.lines.back().seconds)
            return fail("times must ascend (" + Number(parsed.seconds) + " after " +
                        Number(scenario.lines.back().seconds) + ")");
        scenario.lines.push_back(std::move(parsed));
    }
    if (scenario.lines.empty()) {
        error = (name.empty() ? std::string("the scenario") : name) +
                " has no lines: a scenario needs at least one line 'SECONDS TOKEN=VALUE...'";
        return false;
    }
    out = std::move(scenario);
    return true;
}

bool LoadScenario(const std::string& path, Scenario& out, std::string& error) {
    out = {};
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the scenario " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "cannot read the scenario " + path;
        return false;
    }
    return ParseScenario(text.str(), path, out, error);
}

std::vector<double> FrameTimes(const Scenario& scenario, int fps) {
    std::vector<double> times;
    if (scenario.lines.empty() || fps < 1) return times;
    double start = scenario.start(), end = scenario.end();
    // k/fps below the duration, allowing for the rounding in (end - start) * fps, so that a time
    // that only rounding puts a hair below the end is not drawn twice.
    double steps = (end - start) * fps;
    for (long long k = 0; double(k) < steps - 1e-6; ++k) times.push_back(start + double(k) / fps);
    times.push_back(end);
    return times;
}
