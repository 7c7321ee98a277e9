// A scenario: host variable values over time, read from a small text file, for animations and for
// the workbench to play.
//
//   # a comment runs from '#' to the end of the line; blank lines are allowed
//   SECONDS TOKEN=VALUE [TOKEN=VALUE]...
//
// VALUE is written as for gauge-preview's --set (variable_setting.h): a decimal number, nan, inf
// or -inf. Times strictly ascend, and there is at least one line. Each line defines a complete
// state: a token it does not name keeps its value from the line before, and a token no line so far
// has named is unset (the host's own initial value). Between two lines each token set on both is
// interpolated linearly in time, except where either end is not finite (NaN, an infinity): then
// the earlier value holds until the later line's time. Before the first line its state holds, and
// after the last line the last state.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct ScenarioLine {
    double seconds = 0;
    std::map<uint32_t, double> settings;  // only what this line names
    int line_number = 0;                  // in the file, counted from 1
};

struct Scenario {
    std::vector<ScenarioLine> lines;  // at least one once parsed, times strictly ascending

    double start() const { return lines.front().seconds; }
    double end() const { return lines.back().seconds; }
    // The value of every token set by `seconds`; tokens not set yet are absent.
    std::map<uint32_t, double> ValuesAt(double seconds) const;
    // Every token any line names.
    std::set<uint32_t> Tokens() const;
};

// One line of a scenario as written in a file or sent by a feed (feed.h), comment and surrounding
// blanks allowed. What the line holds, or what is wrong with it.
enum class LineParse {
    kLine,         // a time and its settings, in `line`
    kBlank,        // nothing but blanks or a comment
    kBad,          // does not parse; `error` says why
    kBeyondRange,  // a number too large for a double; `error` says which
};
LineParse ParseScenarioLine(const std::string& text, ScenarioLine& line, std::string& error);

// Parses the text of a scenario file. `name` heads the error message ("climb.txt:7: ..."); with an
// empty name the message starts "line 7: ...". On failure `out` is left empty.
bool ParseScenario(const std::string& text, const std::string& name, Scenario& out,
                   std::string& error);
// Reads and parses the file at `path`; the message names the file as given.
bool LoadScenario(const std::string& path, Scenario& out, std::string& error);

// Frame times at `fps` frames per second: start() + k/fps for k = 0, 1, ... while below end(), then
// end() itself. A scenario of one line gives the one time.
std::vector<double> FrameTimes(const Scenario& scenario, int fps);
