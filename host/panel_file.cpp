/*
 * Turns a panel file's text into window sections with their backgrounds and gauge lines, or into
 * one error that names the path and line. ReadPanelFile gets the bytes from disk and hands them to
 * ParsePanelFile, which walks the lines once, keeping the open window section as its state, and
 * passes gauge values to ParseGaugeValue. Checks that need the whole file, such as a missing
 * background, wait until the last line is read. The first problem ends the parse, and no windows
 * are then left in the result.
 */
#include "panel_file.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace {

// Strips carriage returns too: the file is read in binary mode, so a CRLF line still ends in one.
std::string Trimmed(const std::string& text) {
    size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string Lower(std::string text) {
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can be.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The line without its comment: from "//" or ";" on.
std::string WithoutComment(const std::string& line) {
    // npos is the largest size_t, so min picks whichever marker comes first, or npos when neither
    // is there. The cut ignores context: "file=a;b.bmp" becomes "file=a".
    size_t cut = std::min(line.find("//"), line.find(';'));
    return cut == std::string::npos ? line : line.substr(0, cut);
}

// "Window" followed by digits only, in any case: the sections that hold gauges.
bool IsWindowSection(const std::string& name) {
    std::string lower = Lower(name);
    // More than six characters means at least one digit, so "[Window]" alone is not a window
    // section.
    return lower.size() > 6 && lower.compare(0, 6, "window") == 0 &&
           std::all_of(lower.begin() + 6, lower.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "gauge" followed by digits only: its number.
bool GaugeKeyNumber(const std::string& key, int& number) {
    // Expects a key already in lower case. Nine characters at most leaves four digits, so atoi
    // cannot overflow; "gauge12345" is not taken as a gauge key.
    if (key.size() <= 5 || key.size() > 9 || key.compare(0, 5, "gauge") != 0) return false;
    if (!std::all_of(key.begin() + 5, key.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    number = std::atoi(key.c_str() + 5);
    return true;
}

// A whole number as a panel writes one: an optional minus sign and decimal digits.
bool ParseWholeNumber(const std::string& text, int& value) {
    if (text.empty()) return false;
    size_t digits = text[0] == '-' || text[0] == '+' ? 1 : 0;
    // A sign with nothing after it is refused here. Checking the digits first also keeps strtol
    // from stopping early at trailing text, as in "12px".
    if (digits == text.size() ||
        !std::all_of(text.begin() + long(digits), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return false;
    errno = 0;
    long parsed = std::strtol(text.c_str(), nullptr, 10);
    // Half the int range leaves room for adding two such values, a position and a size for
    // instance, without overflow: 1073741823 twice is 2147483646.
    if (errno == ERANGE || parsed > INT_MAX / 2 || parsed < INT_MIN / 2) return false;
    value = int(parsed);
    return true;
}

std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream stream(text);
    while (std::getline(stream, part, ',')) parts.push_back(Trimmed(part));
    // getline gives no empty part after a final comma, so it is added here: "a!b,1," yields three
    // parts, and the empty Y is then reported as not a number.
    if (!text.empty() && text.back() == ',') parts.push_back("");
    return parts;
}

// One gaugeNN= value: MODULE!GAUGE, X, Y[, WIDTH[, HEIGHT]].
bool ParseGaugeValue(const std::string& value, PanelGaugeLine& gauge, std::string& why) {
    std::vector<std::string> parts = SplitCommas(value);
    const char* form = "MODULE!GAUGE, X, Y[, WIDTH[, HEIGHT]]";
    if (parts.size() < 3 || parts.size() > 5) {
        why = "'" + value + "' is not " + form + ": it has " + std::to_string(parts.size()) +
              (parts.size() == 1 ? " part" : " parts");
        return false;
    }
    size_t bang = parts[0].find('!');
    if (bang == std::string::npos) {
        why = "'" + parts[0] + "' names no gauge: write MODULE!GAUGE, the module's file name without "
              ".gau, '!', and the gauge's name (tarvik!Altimeter)";
        return false;
    }
    // The split is at the first '!', so a later one stays in the gauge's name.
    gauge.module = Trimmed(parts[0].substr(0, bang));
    gauge.gauge = Trimmed(parts[0].substr(bang + 1));
    if (gauge.module.size() > 4 && Lower(gauge.module.substr(gauge.module.size() - 4)) == ".gau")
        gauge.module.resize(gauge.module.size() - 4);
    if (gauge.module.empty() || gauge.gauge.empty()) {
        why = "'" + parts[0] + "' leaves the " + (gauge.module.empty() ? "module" : "gauge") +
              " out: write MODULE!GAUGE (tarvik!Altimeter)";
        return false;
    }
    if (gauge.module.find_first_of("/\\:") != std::string::npos) {
        why = "'" + gauge.module + "' is a path: a panel names a module by its file name alone";
        return false;
    }
    const char* names[] = {"X", "Y", "WIDTH", "HEIGHT"};
    int* fields[] = {&gauge.x, &gauge.y, &gauge.width, &gauge.height};
    // Part i fills field i - 1, so "m!g, 10, -5, 64" sets x, y and width. A size left out keeps
    // the value the gauge line came with.
    for (size_t i = 1; i < parts.size(); ++i) {
        if (!ParseWholeNumber(parts[i], *fields[i - 1])) {
            why = std::string(names[i - 1]) + " '" + parts[i] + "' is not a whole number";
            return false;
        }
        // From part 3 on the values are sizes; X and Y before them may be zero or negative.
        if (i >= 3 && *fields[i - 1] <= 0) {
            why = std::string(names[i - 1]) + " " + parts[i] + ": a gauge's size must be at least 1";
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParsePanelFile(const std::string& text, const std::string& path, PanelFile& panel,
                    std::string& error) {
    panel = PanelFile{};
    panel.path = path;
    // Points into panel.windows, which may move its elements when it grows, so it is set again
    // right after the push_back.
    PanelWindowSection* window = nullptr;  // the [WindowNN] being read, or null outside one
    std::map<std::string, int> sections_seen;  // lower-case name: line
    std::map<int, int> numbers_seen;           // gauge number: line, in this window
    std::istringstream lines(text);
    std::string raw;
    int number = 0;
    // Reads `number` when called, so the message carries whatever line it holds then. Clearing the
    // windows keeps a caller from using a half-read panel.
    auto fail = [&](const std::string& why) {
        error = path + ":" + std::to_string(number) + ": " + why;
        panel.windows.clear();
        return false;
    };
    while (std::getline(lines, raw)) {
        ++number;
        std::string line = Trimmed(WithoutComment(raw));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']') return fail("'" + line + "' opens a section but does not close it with ']'");
            std::string name = Trimmed(line.substr(1, line.size() - 2));
            // Names are compared in lower case and for other sections too: "[WINDOW00]" repeats
            // "[Window00]", but "[Window0]" is a different section.
            auto [seen, fresh] = sections_seen.emplace(Lower(name), number);
            if (!fresh) return fail("[" + name + "] is given twice (first on line " +
                                    std::to_string(seen->second) + ")");
            window = nullptr;
            if (IsWindowSection(name)) {
                panel.windows.push_back({name, number, "", 0, {}});
                window = &panel.windows.back();
                // Gauge numbers need to be unique only within one window, so gauge00 may appear
                // again in the next.
                numbers_seen.clear();
            }
            continue;
        }
        size_t equals = line.find('=');
        if (equals == std::string::npos)
            return fail("'" + line + "' is neither a [section] nor a KEY=VALUE line");
        // Comes after the '=' check, so a malformed line is an error even in a section that is
        // otherwise skipped.
        if (!window) continue;  // the simulator's own sections
        std::string key = Lower(Trimmed(line.substr(0, equals)));
        std::string value = Trimmed(line.substr(equals + 1));
        int gauge_number = 0;
        if (key == "file") {
            if (value.empty()) return fail("file= names no background bitmap");
            window->background = value;
            window->background_line = number;
        } else if (GaugeKeyNumber(key, gauge_number)) {
            // Compares numbers, not spelling: gauge1 and gauge01 in one window are duplicates.
            // Keys that are neither file nor a gauge number are passed over.
            auto [seen, fresh] = numbers_seen.emplace(gauge_number, number);
            if (!fresh) return fail(Trimmed(line.substr(0, equals)) + " is given twice in [" +
                                    window->section + "] (first on line " + std::to_string(seen->second) + ")");
            PanelGaugeLine gauge;
            gauge.line = number;
            gauge.number = gauge_number;
            std::string why;
            if (!ParseGaugeValue(value, gauge, why)) return fail(why);
            window->gauges.push_back(gauge);
        }
    }
    if (panel.windows.empty()) {
        number = std::max(number, 1);
        return fail("no [WindowNN] section: a panel's gauges stand in [Window00], [Window01], ...");
    }
    for (PanelWindowSection& section : panel.windows) {
        if (section.background.empty()) {
            // Moves the reported line back to the section's header, since reading has already
            // reached the end of the file.
            number = section.line;
            return fail("[" + section.section + "] has no file= line naming its background bitmap");
        }
        // Gauges end up in order of number, not of appearance: gauge02 precedes gauge10 even when
        // written after it. Their `line` still tells where they stood.
        std::stable_sort(section.gauges.begin(), section.gauges.end(),
                         [](const PanelGaugeLine& a, const PanelGaugeLine& b) { return a.number < b.number; });
    }
    return true;
}

bool ReadPanelFile(const std::string& path, PanelFile& panel, std::string& error) {
    // Asked before opening so that a missing file and a folder get messages of their own, apart
    // from a file that exists but cannot be opened.
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        error = "there is no panel file " + path;
        return false;
    }
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
        error = path + " is a folder, not a panel file";
        return false;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path + ": no such file, or it cannot be opened";
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    // An empty file gets this far as empty text, and is refused for having no window section.
    return ParsePanelFile(text.str(), path, panel, error);
}
