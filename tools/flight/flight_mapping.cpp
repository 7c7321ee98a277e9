/*
 * Checks the text of a mapping once and then puts the same table to two uses: ApplyMapping and
 * FeedLine work out the numbers here, while GenericProtocol writes the same factors, offsets and
 * printf formats as XML for FlightGear to work them out itself. The two must change together, or a
 * line from FeedLine no longer matches the one FlightGear sends. A mapping comes first from
 * LoadFlightMapping or ParseFlightMapping, and the other functions rely on what the parser
 * enforces without checking it again. Nothing is kept between calls.
 */
#include "flight_mapping.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::istringstream stream(text);
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// An empty text must be refused first, since its end is already the terminator and it would pass
// as a number. errno catches overflow such as 1e999, and isfinite refuses inf and nan, which
// strtod reads without an error. `value` may be overwritten even when the result is false.
bool Number(const std::string& text, double& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno == 0 && std::isfinite(value);
}

bool Decimals(const std::string& text, int& decimals) {
    if (text.size() != 1 || text[0] < '0' || text[0] > '9') return false;
    decimals = text[0] - '0';
    return true;
}

// None of the characters let through is special in XML, which is why GenericProtocol can write a
// path without Escaped. A lone / is refused.
bool IsProperty(const std::string& text) {
    if (text.size() < 2 || text[0] != '/') return false;
    for (char c : text)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_' ||
              c == '[' || c == ']' || c == '.'))
            return false;
    return true;
}

// "%.4f" of a value as the C library writes it, as FlightGear's printf does.
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// A double as XML text that reads back as the same double.
std::string Exact(double value) {
    char text[40];
    // Seventeen significant digits are enough to tell any two doubles apart: 0.1 becomes
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// Text for an XML element's content.
std::string Escaped(const std::string& text) {
    std::string escaped;
    // One pass over the source text, so the ampersand that a replacement brings in is not itself
    // replaced.
    for (char c : text) {
        if (c == '<') escaped += "&lt;";
        else if (c == '>') escaped += "&gt;";
        else if (c == '&') escaped += "&amp;";
        else escaped += c;
    }
    return escaped;
}

}  // namespace

bool ParseFlightMapping(const std::string& text, const std::string& name, FlightMapping& mapping,
                        std::string& error) {
    mapping = {};
    // Entries collect here and reach `mapping` only after the last check, so an error halfway down
    // hands back none of those before it.
    FlightMapping parsed;
    std::istringstream stream(text);
    std::string line;
    int number = 0;
    std::set<uint32_t> tokens;
    // Captures `number` by reference, so the message names the line being parsed when a check
    // fails.
    auto fail = [&](const std::string& what) {
        error = name + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(stream, line)) {
        ++number;
        size_t hash = line.find('#');
        std::string reason = hash == std::string::npos ? "" : line.substr(hash + 1);
        std::vector<std::string> words = Words(line.substr(0, hash));
        // Blank lines and lines that are only a comment leave here, before a reason is demanded of
        // them.
        if (words.empty()) continue;
        // A reason of blanks alone gives npos, which erases all of it. The loop below also drops
        // the \r of Windows line ends, which a file read in binary keeps.
        reason.erase(0, reason.find_first_not_of(" \t"));
        while (!reason.empty() && (reason.back() == ' ' || reason.back() == '\r')) reason.pop_back();
        if (reason.empty())
            return fail("no reason after '#': every entry says why its factor is what it is");
        if (words[0] == "time") {
            // An empty path doubles as the mark that no time entry has come yet, as IsProperty
            // refuses an empty one.
            if (!parsed.time_property.empty()) return fail("a second time entry");
            if (words.size() != 3 || !IsProperty(words[1]) || !Decimals(words[2], parsed.time_decimals))
                return fail("expected 'time PROPERTY DECIMALS'");
            parsed.time_property = words[1];
            continue;
        }
        MappedQuantity quantity;
        quantity.line = number;
        quantity.reason = reason;
        char* end = nullptr;
        // strtoul accepts a sign and would wrap -1 to a huge number, so the first character must
        // also be a digit.
        unsigned long token = std::strtoul(words[0].c_str(), &end, 10);
        if (*end != '\0' || words[0].empty() || !std::isdigit(static_cast<unsigned char>(words[0][0])) ||
            token > 0xFFFFFFFFul)
            return fail("'" + words[0] + "' is not a token number (or 'time')");
        quantity.token = uint32_t(token);
        if (words.size() != 5) return fail("expected 'TOKEN PROPERTY FACTOR OFFSET DECIMALS'");
        if (words[1] != "-" && !IsProperty(words[1]))
            return fail("'" + words[1] + "' is not a property path (or '-' for a constant)");
        // From here on an empty property is what marks a constant; the functions below test for
        // that, not for the factor.
        quantity.property = words[1] == "-" ? "" : words[1];
        if (!Number(words[2], quantity.factor)) return fail("'" + words[2] + "' is not a factor");
        if (!Number(words[3], quantity.offset)) return fail("'" + words[3] + "' is not an offset");
        if (!Decimals(words[4], quantity.decimals)) return fail("decimals must be 0 to 9");
        if (quantity.property.empty() && quantity.factor != 0)
            return fail("a constant ('-') has the factor 0 and its value as the offset");
        // Tokens are compared as numbers, so 074 and 74 collide. A repeat would overwrite the
        // first value in ApplyMapping's map and still appear twice in FeedLine's line.
        if (!tokens.insert(quantity.token).second)
            return fail("token " + words[0] + " is mapped twice");
        parsed.quantities.push_back(quantity);
    }
    // A missing entry shows only once the whole text is read, so these last two errors carry no
    // line number.
    if (parsed.time_property.empty()) {
        error = name + ": no 'time PROPERTY DECIMALS' entry: every line sent starts with a time";
        return false;
    }
    if (parsed.quantities.empty()) {
        error = name + ": no token is mapped";
        return false;
    }
    mapping = std::move(parsed);
    return true;
}

bool LoadFlightMapping(const std::string& path, FlightMapping& mapping, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read the mapping " + path;
        return false;
    }
    std::ostringstream text;
    text << file.rdbuf();
    // The path serves as the name, so errors begin with it. An empty file arrives as empty text
    // and is refused for want of a time entry.
    return ParseFlightMapping(text.str(), path, mapping, error);
}

std::map<uint32_t, double> ApplyMapping(const FlightMapping& mapping,
                                        const std::map<std::string, double>& properties) {
    std::map<uint32_t, double> values;
    for (const MappedQuantity& q : mapping.quantities) {
        if (q.property.empty()) {
            values[q.token] = q.offset;
            continue;
        }
        auto found = properties.find(q.property);
        // In FlightGear's order: the offset plus the product.
        if (found != properties.end()) values[q.token] = q.offset + found->second * q.factor;
    }
    return values;
}

std::string FeedLine(const FlightMapping& mapping, double seconds,
                     const std::map<std::string, double>& properties) {
    std::map<uint32_t, double> values = ApplyMapping(mapping, properties);
    std::string line = Fixed(seconds, mapping.time_decimals);
    // Walks the mapping, not `values`, whose map is sorted by token: 144 listed before 96 must be
    // sent before it.
    for (const MappedQuantity& q : mapping.quantities) {
        // A property that was not given is sent as 0, so the line has the same tokens every time.
        auto value = values.find(q.token);
        line += " " + std::to_string(q.token) + "=" +
                Fixed(value == values.end() ? 0.0 : value->second, q.decimals);
    }
    return line + "\n";
}

std::string GenericProtocol(const FlightMapping& mapping) {
    std::string xml =
        "<?xml version=\"1.0\"?>\n"
        "<!-- Made from tools/flight/mapping.txt by flight-protocol: change that file, not this. -->\n"
        "<!-- Sends the gauges' feed: one scenario line a datagram, \"SECONDS TOKEN=VALUE ...\". -->\n"
        "<PropertyList>\n"
        "  <generic>\n"
        "    <output>\n"
        "      <binary_mode>false</binary_mode>\n"
        "      <var_separator> </var_separator>\n"
        "      <line_separator>newline</line_separator>\n"
        "      <chunk>\n"
        "        <name>time</name>\n"
        "        <node>" + mapping.time_property + "</node>\n"
        "        <type>double</type>\n"
        "        <format>%." + std::to_string(mapping.time_decimals) + "f</format>\n"
        "      </chunk>\n";
    // Same order as FeedLine's loop, with the token and its = inside the format, so that a chunk
    // prints a whole TOKEN=VALUE.
    for (const MappedQuantity& q : mapping.quantities) {
        std::string token = std::to_string(q.token);
        xml += "      <chunk>\n";
        xml += "        <name>" + token + ": " + Escaped(q.reason) + "</name>\n";
        if (q.property.empty()) {
            // A constant: its text alone, no property behind it.
            xml += "        <format>" + token + "=" + Fixed(q.offset, q.decimals) + "</format>\n";
        } else {
            xml += "        <node>" + q.property + "</node>\n";
            xml += "        <type>double</type>\n";
            xml += "        <format>" + token + "=%." + std::to_string(q.decimals) + "f</format>\n";
            // Written in full, not to the quantity's decimals: 10.582010582010582 cut to 10.5820
            // would put a reading of 1000 off by about 0.01, which four decimals show.
            xml += "        <factor>" + Exact(q.factor) + "</factor>\n";
            xml += "        <offset>" + Exact(q.offset) + "</offset>\n";
        }
        xml += "      </chunk>\n";
    }
    xml +=
        "    </output>\n"
        "  </generic>\n"
        "</PropertyList>\n";
    return xml;
}

// Constants have no path and are skipped; a path that two tokens read is listed twice.
std::vector<std::string> MappedProperties(const FlightMapping& mapping) {
    std::vector<std::string> properties = {mapping.time_property};
    for (const MappedQuantity& q : mapping.quantities)
        if (!q.property.empty()) properties.push_back(q.property);
    return properties;
}
