// Scenarios: what the parser accepts and the one message it gives for each kind of bad file, the
// values at any time (held, interpolated, held across NaN and infinities), the frame times and
// delays of an animation, and the scenarios shipped in scenarios/.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "animated_png.h"
#include "scenario.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs the parser on text that must be good and returns what it read. The check is an EXPECT
// because ASSERT cannot be used in a function that returns a value, so after a failed parse the
// calling test still goes on with whatever the scenario holds.
Scenario Parse(const std::string& text) {
    Scenario scenario;
    std::string error;
    EXPECT_TRUE(ParseScenario(text, "t.txt", scenario, error)) << error;
    return scenario;
}

// Same value, NaN equal to NaN and -0 apart from 0.
bool Same(double a, double b) {
    // NaN compares unequal even to itself, so it is matched by kind, whatever its sign or payload.
    // For the rest == alone would take -0 for 0, hence the look at the sign bit.
    return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
}

// Writes a map for a failure message. Seventeen significant digits tell any two different doubles
// apart, and the longest item, a ten-digit token with a value such as -1.7976931348623157e+308,
// takes 37 bytes with its terminator.
std::string Show(const std::map<uint32_t, double>& values) {
    std::string text = "{";
    for (const auto& [token, value] : values) {
        char item[48];
        std::snprintf(item, sizeof item, " %u=%.17g", token, value);
        text += item;
    }
    return text + " }";
}

// Stands in for the map's own ==, which would call two maps with NaN under the same token
// different. With equal sizes, finding each token of a in b also proves that b has no token of its
// own.
bool SameValues(const std::map<uint32_t, double>& a, const std::map<uint32_t, double>& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [token, value] : a)
        if (!b.count(token) || !Same(value, b.at(token))) return false;
    return true;
}

TEST(ScenarioParsing, ReadsLinesAroundCommentsBlanksAndLineEndings) {
    Scenario scenario = Parse(
        "\xEF\xBB\xBF# a climb\r\n"
        "\r\n"
        "0\t335=2  74=0   # on the ground\r\n"
        "   # nothing but a comment\n"
        "2.5 74=NaN 342=-Inf 144=+inf\n"
        "1e1 74=-0.5e3");  // no line end after the last line
    // The checks below index three lines, so a wrong count has to end the test here.
    ASSERT_EQ(scenario.lines.size(), 3u);
    // Numbers count the lines of the file, not the settings lines: the comment behind the byte
    // order mark is 1, the blank is 2, and the first settings are on 3.
    EXPECT_EQ(scenario.lines[0].line_number, 3);
    EXPECT_EQ(scenario.lines[1].line_number, 5);
    EXPECT_EQ(scenario.lines[2].line_number, 6);
    EXPECT_TRUE(SameValues(scenario.lines[0].settings, {{335, 2}, {74, 0}}))
        << Show(scenario.lines[0].settings);
    EXPECT_TRUE(SameValues(scenario.lines[1].settings, {{74, kNaN}, {342, -kInf}, {144, kInf}}))
        << Show(scenario.lines[1].settings);
    EXPECT_EQ(scenario.lines[2].seconds, 10.0);
    EXPECT_EQ(scenario.start(), 0.0);
    EXPECT_EQ(scenario.end(), 10.0);
    // The union over all lines: 335 and 74 come from the first, 342 and 144 only from the second.
    EXPECT_EQ(scenario.Tokens(), (std::set<uint32_t>{74, 144, 335, 342}));
}

struct BadFile {
    const char* name;
    const char* text;
    const char* message;  // the whole message, for a file called t.txt
};

// Messages are compared whole, so a change of wording in the parser has to be made here too.
// Fields are split at blanks before '=' is looked for, which is why "74 = 5" is reported as '74'
// alone, and a comment is dropped first, so "3 # hold" is a time with no setting. A file without
// any settings line has no line to blame, and its message carries no number.
const BadFile kBadFiles[] = {
    {"an empty file", "",
     "t.txt has no lines: a scenario needs at least one line 'SECONDS TOKEN=VALUE...'"},
    {"comments only", "# nothing\n\n  # at all\n",
     "t.txt has no lines: a scenario needs at least one line 'SECONDS TOKEN=VALUE...'"},
    {"times that stand still", "0 74=1\n0 74=2\n", "t.txt:2: times must ascend (0 after 0)"},
    {"times that go back", "# climb\n4 74=1\n\n3.5 74=2\n", "t.txt:4: times must ascend (3.5 after 4)"},
    {"a time with a unit", "1.5s 74=1\n",
     "t.txt:1: '1.5s' is not a time in seconds (a line starts with the time, then TOKEN=VALUE settings)"},
    {"a time that is not finite", "0 74=1\ninf 74=2\n",
     "t.txt:2: 'inf' is not a time in seconds (a line starts with the time, then TOKEN=VALUE settings)"},
    {"a setting where the time goes", "74=1\n",
     "t.txt:1: '74=1' is not a time in seconds (a line starts with the time, then TOKEN=VALUE settings)"},
    {"a time alone", "0 74=1\n3 # hold\n", "t.txt:2: no TOKEN=VALUE after the time 3"},
    {"a value with trailing letters", "0 74=1\n1 335=2\n2 74=12abc\n",
     "t.txt:3: '74=12abc': '12abc' is not a number (write e.g. 2500, -0.5, 1e3, nan or inf)"},
    {"spaces around '='", "0 74 = 5\n", "t.txt:1: '74': expected TOKEN=VALUE"},
    {"a token that is not a number", "0 alt=5\n", "t.txt:1: 'alt=5': 'alt' is not a token number"},
    {"an empty value", "0 74=\n", "t.txt:1: '74=': no value after '='"},
    {"a value too large", "0 74=1e999\n", "t.txt:1: '74=1e999': '1e999' is too large for a double"},
    {"a token set twice", "0 74=1 335=2 74=2\n", "t.txt:1: token 74 is set twice on one line"},
};

TEST(ScenarioParsing, RefusesABadFileWithOneMessageNamingItsLine) {
    for (const BadFile& bad : kBadFiles) {
        Scenario scenario;
        // The line put in beforehand catches a parser that returns false and leaves the caller's
        // old scenario in place.
        scenario.lines.push_back({});  // must come back empty
        std::string error;
        EXPECT_FALSE(ParseScenario(bad.text, "t.txt", scenario, error)) << bad.name;
        EXPECT_EQ(error, bad.message) << bad.name;
        EXPECT_TRUE(scenario.lines.empty()) << bad.name << ": something of the file was kept";
    }
    // Without a file name the message names the line alone.
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(ParseScenario("0 74=1\n1 74=x\n", "", scenario, error));
    EXPECT_EQ(error, "line 2: '74=x': 'x' is not a number (write e.g. 2500, -0.5, 1e3, nan or inf)");
}

TEST(ScenarioParsing, LoadsAFileAndNamesAMissingOne) {
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    // GetTempPathA ends its answer with a backslash, so the name follows directly. The process
    // number keeps test runs going on at the same time from writing to each other's file.
    std::string path = std::string(folder) + "scenario-test-" + std::to_string(GetCurrentProcessId()) + ".txt";
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    const char text[] = "0 74=1\n1 74=oops\n";
    DWORD wrote = 0;
    // One byte less than the array, to leave the terminating NUL out of the file.
    WriteFile(file, text, sizeof text - 1, &wrote, nullptr);
    // The file was opened with no sharing, so LoadScenario could not open it while this handle
    // exists.
    CloseHandle(file);
    Scenario scenario;
    std::string error;
    EXPECT_FALSE(LoadScenario(path, scenario, error));
    EXPECT_EQ(error, path + ":2: '74=oops': 'oops' is not a number (write e.g. 2500, -0.5, 1e3, nan or inf)");
    // Once deleted, the same path serves as the missing file. The error string still holds the
    // first message, so the next check also shows that a new error replaces the old one instead of
    // being added to it.
    DeleteFileA(path.c_str());
    EXPECT_FALSE(LoadScenario(path, scenario, error));
    EXPECT_EQ(error, "cannot read the scenario " + path);
}

// One scenario with every rule in it: a token set late, one left alone, interpolation, and
// non-finite values at either end of a stretch.
const char kEveryRule[] =
    "1  74=0 335=2\n"
    "3  74=1000 342=16000\n"
    "4  144=nan\n"
    "6  74=-inf 144=5\n"
    "8  74=500\n";

struct ValuesCase {
    double seconds;
    std::map<uint32_t, double> values;
    const char* why;
};

// Times and the state expected at each, for the scenario above. At 2 s token 74 is halfway from 0
// at 1 s to 1000 at 3 s, so 500, while 342 is absent because its first line is at 3 s. At 5 s the
// line ahead sets 74 to -inf and 144 to 5, but neither stretch has two finite ends, so 1000 and
// NaN stay until 6 s.
const ValuesCase kValues[] = {
    {0, {{74, 0}, {335, 2}}, "before the first line: its state"},
    {1, {{74, 0}, {335, 2}}, "at the first line"},
    {2, {{74, 500}, {335, 2}}, "halfway to the next line; 342 is not set until its line"},
    {3, {{74, 1000}, {335, 2}, {342, 16000}}, "at a line: its values exactly"},
    {3.5, {{74, 1000}, {335, 2}, {342, 16000}}, "a token the next line does not name keeps its value"},
    {4, {{74, 1000}, {335, 2}, {342, 16000}, {144, kNaN}}, "NaN set"},
    {5, {{74, 1000}, {335, 2}, {342, 16000}, {144, kNaN}},
     "towards -inf and from NaN: the earlier values hold"},
    {6, {{74, -kInf}, {335, 2}, {342, 16000}, {144, 5}}, "the non-finite end reached"},
    {7.999, {{74, -kInf}, {335, 2}, {342, 16000}, {144, 5}}, "from -inf: held until the next line"},
    {8, {{74, 500}, {335, 2}, {342, 16000}, {144, 5}}, "the last line"},
    {1e9, {{74, 500}, {335, 2}, {342, 16000}, {144, 5}}, "after the last line: its state"},
    {kNaN, {{74, 0}, {335, 2}}, "no time at all: the first state"},
};

TEST(ScenarioValues, FollowEveryLineAndHoldAcrossNonFiniteValues) {
    Scenario scenario = Parse(kEveryRule);
    for (const ValuesCase& c : kValues) {
        std::map<uint32_t, double> got = scenario.ValuesAt(c.seconds);
        // Compares the whole map, so a token that shows up before its first line fails just as a
        // wrong value does.
        EXPECT_TRUE(SameValues(got, c.values))
            << "at " << c.seconds << " s (" << c.why << "): expected " << Show(c.values) << ", got "
            << Show(got);
    }
}

// The units selector must stay exactly 2 between two lines that both name it, or the altimeter
// would read the altitude as feet for a frame.
TEST(ScenarioValues, KeepAValueThatDoesNotChangeExactlyAndAMinusZeroAtItsLine) {
    Scenario scenario = Parse("0 74=-0 342=0.1 335=2\n10 74=5 342=0.1 335=2\n");
    // EXPECT_EQ would pass for either zero, so the sign bit is asked for.
    EXPECT_TRUE(std::signbit(scenario.ValuesAt(0).at(74))) << "-0 became +0 at its own line";
    // 0.1 has no exact binary form, so blending 0.1 with 0.1 by weights can be off in the last
    // digit. The comparisons are exact to catch that.
    for (double t : {0.3, 3.3, 7.7, 9.9}) {
        EXPECT_EQ(scenario.ValuesAt(t).at(342), 0.1) << "0.1 to 0.1 wandered at " << t << " s";
        EXPECT_EQ(scenario.ValuesAt(t).at(335), 2.0) << "2 to 2 wandered at " << t << " s";
    }
    // Far-apart ends of opposite sign give no overflow on the way.
    Scenario wide = Parse("0 74=-1.7e308\n1 74=1.7e308\n");
    // The ends are 3.4e308 apart, more than the largest double of about 1.8e308, so taking their
    // difference first would give infinity. Halfway has to be exactly 0.
    EXPECT_EQ(wide.ValuesAt(0.5).at(74), 0.0);
}

// A scenario and a frame rate with the frames they must give. A delay is a fraction of a second,
// numerator first, and there is one for each frame.
struct FramesCase {
    const char* text;
    int fps;
    std::vector<double> times;
    std::vector<std::pair<uint16_t, uint16_t>> delays;
};

// Times are compared exactly, so they are written as sums like 0.7 + 2 / 10.0, which is not the
// same double as 0.9. The last frame has no successor to wait for and is shown for one second, {1,
// 1}. In the 1.1 s case the final step is 1.1 - 1 = 0.1 s, given as 100/1000. A line between two
// frames, like the one at 0.5 s in the last case, adds no frame.
const FramesCase kFrames[] = {
    {"2 74=1\n", 10, {2}, {{1, 1}}},
    {"0 74=0\n1 74=1000\n", 4, {0, 0.25, 0.5, 0.75, 1}, {{1, 4}, {1, 4}, {1, 4}, {1, 4}, {1, 1}}},
    // The last step is shorter: to the millisecond.
    {"0 74=0\n1.1 74=1000\n", 4, {0, 0.25, 0.5, 0.75, 1, 1.1},
     {{1, 4}, {1, 4}, {1, 4}, {1, 4}, {100, 1000}, {1, 1}}},
    // 0.7 + 3/10 rounds to just below 1.0: not a frame of its own beside the last line's.
    {"0.7 74=0\n1 74=1\n", 10, {0.7, 0.7 + 1 / 10.0, 0.7 + 2 / 10.0, 1}, {{1, 10}, {1, 10}, {1, 10}, {1, 1}}},
    {"0 74=0\n0.5 74=1\n3 74=2\n", 1, {0, 1, 2, 3}, {{1, 1}, {1, 1}, {1, 1}, {1, 1}}},
};

TEST(ScenarioFrames, OneEvery1OverFpsFromTheFirstLineToTheLastIncluded) {
    for (const FramesCase& c : kFrames) {
        SCOPED_TRACE(testing::Message() << c.text << " at " << c.fps << " fps");
        std::vector<double> times = FrameTimes(Parse(c.text), c.fps);
        EXPECT_EQ(times, c.times);
        // Works on the times just computed, not on the table's, so wrong times can make this check
        // fail as well.
        EXPECT_EQ(FrameDelays(times, c.fps), c.delays);
    }
}

// Finds the scenarios from the place of the test program, not the current directory:
// C:\out\tests\t.exe gives C:\out\tests\..\scenarios\. The folder therefore has to lie beside the
// one that holds the program.
std::string ShippedFolder() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "..\\scenarios\\";
}

// What each shipped scenario is there to show, checked on what it holds.
struct Shipped {
    const char* file;
    std::map<uint32_t, double> first, last;  // values at the start and the end (some tokens)
    // Allowed difference in the token's own units. It is 0 where the file can state the value
    // exactly, and 0.001 where the value is a quotient without a finite decimal form, such as
    // 12000 / 0.3048 = 39370.0787...
    double tolerance;
};

const Shipped kShipped[] = {
    {"altimeter-climb-metres.txt", {{335, 2}, {74, 0}}, {{335, 2}, {74, 12000}}, 0},
    // 12,000 m in feet, converted as the altimeter does: feet x 0.3048.
    {"altimeter-climb-feet.txt", {{335, 0}, {74, 0}}, {{335, 0}, {74, 12000 / 0.3048}}, 0.001},
    {"altimeter-descent.txt", {{335, 2}, {74, 500}}, {{335, 2}, {74, -400}}, 0},
    {"altimeter-pressure-sweep.txt", {{342, 950 * 16}}, {{342, 950 * 16}}, 0},
    // 1400 degrees C in the host's units of 0.0525 degrees C.
    {"temperature-ramp.txt", {{144, 0}}, {{144, 1400 / 0.0525}}, 0.001},
    {"nan-and-infinities.txt", {{74, 1000}, {144, 10000}}, {{74, 1000}, {144, 10000}}, 0},
};

TEST(ShippedScenarios, AllParseAndShowWhatTheyAreFor) {
    for (const Shipped& c : kShipped) {
        SCOPED_TRACE(c.file);
        Scenario scenario;
        std::string error;
        // ASSERT leaves the whole test, so the scenarios after one that does not load are not
        // looked at in that run.
        ASSERT_TRUE(LoadScenario(ShippedFolder() + c.file, scenario, error)) << error;
        for (uint32_t token : scenario.Tokens())
            EXPECT_TRUE(token == 74 || token == 335 || token == 342 || token == 144)
                << "token " << token << " is not a variable of either gauge";
        for (const auto& [token, value] : c.first)
            EXPECT_NEAR(scenario.ValuesAt(scenario.start()).at(token), value, c.tolerance) << token;
        for (const auto& [token, value] : c.last)
            EXPECT_NEAR(scenario.ValuesAt(scenario.end()).at(token), value, c.tolerance) << token;
    }
}

// The flight recorded by scripts/fly: a climb to about 3,000 m, the pressure setting changed and
// set back, the exhaust temperature moved by the power changes, and what the examples read too.
TEST(ShippedScenarios, TheRecordedFlightClimbsToAbout3000mAndChangesItsPressureAndPower) {
    Scenario flight;
    std::string error;
    ASSERT_TRUE(LoadScenario(ShippedFolder() + "flight-c172p.txt", flight, error)) << error;
    EXPECT_GT(flight.lines.size(), 500u);
    EXPECT_EQ(flight.Tokens(), (std::set<uint32_t>{74, 96, 144, 335, 342}));
    // Each extreme starts at the opposite infinity, so that the first line replaces it whatever
    // its value.
    double highest = -kInf, lowest = kInf, coolest = kInf, hottest = -kInf;
    std::set<double> settings;
    for (const ScenarioLine& line : flight.lines) {
        // The at() calls throw when a token is missing, so every recorded line must name 74, 144,
        // 335 and 342. The factor turns feet into metres, which fits only while 335 is 0, as
        // checked below.
        double metres = line.settings.at(74) * 0.3048;
        highest = std::max(highest, metres);
        lowest = std::min(lowest, metres);
        double celsius = line.settings.at(144) * 0.0525;
        coolest = std::min(coolest, celsius);
        hottest = std::max(hottest, celsius);
        settings.insert(line.settings.at(342));
        EXPECT_EQ(line.settings.at(335), 0) << "in feet throughout";
    }
    EXPECT_NEAR(highest, 3000, 100) << "the climb's top, in metres";
    EXPECT_LT(lowest, highest - 100) << "it climbed and descended";
    EXPECT_GT(hottest - coolest, 100) << "the power changes move the exhaust temperature, in degrees C";
    // The setting is in sixteenths of a millibar: 1003 x 16 = 16048 and 1013.25 x 16 = 16212. Both
    // are whole numbers, so they can be looked up exactly in a set of doubles.
    EXPECT_TRUE(settings.count(1003 * 16) && settings.count(16212)) << "set to 1003 mb and back to 1013.25";
}

TEST(ShippedScenarios, CoverTheRangesTheirCommentsPromise) {
    // Lowest and highest value that the lines themselves give a token. Lines that do not name it
    // are passed over, and a token that is named nowhere leaves the pair at (inf, -inf), which
    // fails each of the range checks below.
    auto range = [](const char* file, uint32_t token) {
        Scenario scenario;
        std::string error;
        EXPECT_TRUE(LoadScenario(ShippedFolder() + file, scenario, error)) << error;
        std::pair<double, double> low_high = {kInf, -kInf};
        for (const ScenarioLine& line : scenario.lines) {
            auto found = line.settings.find(token);
            if (found == line.settings.end()) continue;
            low_high.first = std::min(low_high.first, found->second);
            low_high.second = std::max(low_high.second, found->second);
        }
        return low_high;
    };
    EXPECT_EQ(range("altimeter-pressure-sweep.txt", 342), std::make_pair(15200.0, 16800.0))
        << "950 to 1050 mb in sixteenths";
    EXPECT_LT(range("altimeter-descent.txt", 74).first, 0) << "goes below sea level";
    EXPECT_GT(range("altimeter-descent.txt", 74).second, 0) << "starts above it";

    Scenario special;
    std::string error;
    ASSERT_TRUE(LoadScenario(ShippedFolder() + "nan-and-infinities.txt", special, error)) << error;
    for (uint32_t token : {74u, 342u, 144u}) {
        // Fresh for each token, so that a NaN seen for one cannot count for another.
        bool nan = false, plus = false, minus = false;
        for (const ScenarioLine& line : special.lines) {
            auto found = line.settings.find(token);
            if (found == line.settings.end()) continue;
            nan |= std::isnan(found->second);
            plus |= found->second == kInf;
            minus |= found->second == -kInf;
        }
        EXPECT_TRUE(nan && plus && minus) << "token " << token << " does not take NaN, inf and -inf";
    }
}

}  // namespace
