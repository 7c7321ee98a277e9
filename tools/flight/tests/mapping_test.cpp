// The mapping from FlightGear's quantities to the host's tokens: the shipped mapping applied to a
// table of what FlightGear reports, the lines it makes FlightGear send read back by the feed's own
// parser, bad mappings refused with their line, and the committed protocol file being exactly
// what the generator makes of the mapping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "flight_mapping.h"
#include "scenario.h"

namespace {

// The mapping and the committed protocol file are both read from here, and the last test reaches
// the build tree two levels above it.
const std::string kDir = FLIGHT_DIR;

// Uses EXPECT because ASSERT cannot return from a function with a result. After a failed load the
// caller goes on with an empty mapping, and its own checks fail too.
FlightMapping Shipped() {
    FlightMapping mapping;
    std::string error;
    EXPECT_TRUE(LoadFlightMapping(kDir + "/mapping.txt", mapping, error)) << error;
    return mapping;
}

// Binary, so that files are compared byte for byte. A file that cannot be opened reads as empty
// text.
std::string Read(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// These must match the paths in mapping.txt exactly, since ApplyMapping looks them up as plain
// strings and leaves out what it does not find.
const char* kAltitude = "/instrumentation/altimeter/indicated-altitude-ft";
const char* kSetting = "/instrumentation/altimeter/setting-hpa";
const char* kEgt = "/engines/engine/egt-degf";
const char* kClimb = "/instrumentation/vertical-speed-indicator/indicated-speed-fpm";

TEST(FlightMapping, TurnsWhatFlightGearReportsIntoTheHostsUnits) {
    FlightMapping mapping = Shipped();
    struct Case {
        const char* what;
        const char* property;
        double reported;
        uint32_t token;
        double host;       // the host's value
        double tolerance;  // for factors that are not exact in binary
    };
    // A tolerance of 0 asks for the exact double. The setting can meet it because its factor works
    // out at 16, a power of two: 1013.25 * 16 = 16212 and 990 * 16 = 15840. The temperature and
    // climb factors have no exact binary form, so they get a small margin.
    const Case cases[] = {
        {"3000 m indicated, in feet: kept in feet", kAltitude, 9842.5197, 74, 9842.5197, 0},
        {"below sea level", kAltitude, -120.5, 74, -120.5, 0},
        {"standard pressure", kSetting, 1013.25, 342, 16212, 0},
        {"a low setting", kSetting, 990, 342, 15840, 0},
        {"an EGT of 1340 F = 726.67 C", kEgt, 1340, 144, (1340 - 32) * 5.0 / 9.0 / 0.0525, 1e-9},
        {"freezing EGT: 32 F = 0 C", kEgt, 32, 144, 0, 1e-9},
        {"1800 F = 982.2 C", kEgt, 1800, 144, 982.2222222222222 / 0.0525, 1e-9},
        {"a climb of 500 ft/min = 2.54 m/s", kClimb, 500, 96, 2.54, 1e-12},
        {"a descent of 1000 ft/min", kClimb, -1000, 96, -5.08, 1e-12},
    };
    for (const Case& c : cases) {
        // One property at a time, so a value that shows up under another token is caught by the
        // size check below.
        std::map<uint32_t, double> values = ApplyMapping(mapping, {{c.property, c.reported}});
        // Stops the test here if the token is absent, as the at() that follows would throw.
        ASSERT_TRUE(values.count(c.token)) << c.what;
        EXPECT_NEAR(values.at(c.token), c.host, c.tolerance) << c.what;
        EXPECT_EQ(values.at(335), 0) << "the units selector held at feet";
        EXPECT_EQ(values.size(), 2u) << c.what << ": only the quantity given, and the constant";
    }
    // The temperature gauge's own arithmetic, as its scale reads: 600 C is 11428.57 units.
    double celsius = ApplyMapping(mapping, {{kEgt, 600 * 9.0 / 5.0 + 32}}).at(144) * 0.0525;
    // 600 C is 1112 F; less 32 that is 1080, times 5/9 is 600, over 0.0525 is 11428.57 units, and
    // the gauge's 0.0525 brings it back to 600.
    EXPECT_NEAR(celsius, 600, 1e-9);
    for (const MappedQuantity& q : mapping.quantities) EXPECT_NE(q.reason, "") << q.token;
}

TEST(FlightMapping, TheLinesFlightGearSendsAreScenarioLinesTheFeedReads) {
    FlightMapping mapping = Shipped();
    std::string line = FeedLine(mapping, 83.45,
                                {{kAltitude, 9842.51968}, {kSetting, 1013.25}, {kEgt, 1341.57323},
                                 {kClimb, -1006.270959}});
    // Pins the order of the entries and each one's decimals: three for the time, four for most
    // values, none for 335 and six for 96. Changing any of these in mapping.txt changes this text.
    EXPECT_EQ(line, "83.450 74=9842.5197 335=0 342=16212.0000 144=13857.9178 96=-5.111856\n");
    ScenarioLine parsed;
    std::string error;
    ASSERT_EQ(ParseScenarioLine(line, parsed, error), LineParse::kLine) << error;
    // Exact comparison holds because 83.450 and 83.45 read as the same double.
    EXPECT_EQ(parsed.seconds, 83.45);
    EXPECT_EQ(parsed.settings.at(342), 16212);
    // The four properties given and the constant 335.
    EXPECT_EQ(parsed.settings.size(), 5u);
    // Every line a flight sends, whatever the values, from the coldest to the hottest.
    for (double egt : {-40.0, 0.0, 2000.0})
        for (double feet : {-1000.0, 0.0, 45000.0}) {
            // Nine combinations, with negative and zero values among them: -40 F, for one, comes
            // out at about -762 units.
            std::string sent = FeedLine(mapping, 1, {{kAltitude, feet}, {kSetting, 950}, {kEgt, egt}, {kClimb, 0}});
            EXPECT_EQ(ParseScenarioLine(sent, parsed, error), LineParse::kLine) << sent << error;
        }
}

TEST(FlightMapping, ABadMappingIsRefusedWithItsLine) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each text has a single mistake, so the message shows which check caught it. The two about a
    // missing entry expect no line number, because they are found after the last line.
    const Case cases[] = {
        {"time /sim/t 3 # clock\n74 /a/b 1 0 4\n", "m.txt:2: no reason after '#'"},
        {"74 /a/b 1 0 4 # feet\n", "m.txt: no 'time PROPERTY DECIMALS' entry"},
        {"time /sim/t 3 # clock\n", "m.txt: no token is mapped"},
        {"time /sim/t 3 # clock\nx74 /a/b 1 0 4 # r\n", "m.txt:2: 'x74' is not a token number"},
        {"time /sim/t 3 # clock\n74 a/b 1 0 4 # r\n", "m.txt:2: 'a/b' is not a property path"},
        {"time /sim/t 3 # clock\n74 /a/b one 0 4 # r\n", "m.txt:2: 'one' is not a factor"},
        {"time /sim/t 3 # clock\n74 /a/b 1 1e999 4 # r\n", "m.txt:2: '1e999' is not an offset"},
        {"time /sim/t 3 # clock\n74 /a/b 1 0 12 # r\n", "m.txt:2: decimals must be 0 to 9"},
        {"time /sim/t 3 # clock\n74 /a/b 1 0 # r\n", "m.txt:2: expected 'TOKEN PROPERTY FACTOR"},
        {"time /sim/t 3 # clock\n335 - 1 0 0 # r\n", "m.txt:2: a constant ('-') has the factor 0"},
        {"time /sim/t 3 # c\n74 /a 1 0 4 # r\n74 /b 1 0 4 # r\n", "m.txt:3: token 74 is mapped twice"},
        {"time /sim/t 3 # c\ntime /sim/u 3 # c\n", "m.txt:2: a second time entry"},
    };
    for (const Case& c : cases) {
        FlightMapping mapping;
        std::string error;
        EXPECT_FALSE(ParseFlightMapping(c.text, "m.txt", mapping, error)) << c.text;
        // rfind from position 0 matches only at the start, so the expected text is a prefix and
        // the rest of a message may be reworded freely.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.text << "\ngave: " << error;
        // Matters most for the token mapped twice, where one good entry was already parsed when
        // the error came.
        EXPECT_TRUE(mapping.quantities.empty());
    }
}

TEST(FlightMapping, TheCommittedProtocolIsWhatTheGeneratorMakesOfTheMapping) {
    // Written to the build tree, so the committed file is never touched by the test.
    std::string made = kDir + "/../../build/native/tools/flight/gauge-feed.xml.check";
    std::string command = std::string(FLIGHT_PROTOCOL) + " " + kDir + "/mapping.txt -o " + made;
    // Runs the real program, which puts its argument handling and file writing under test as well.
    // A failure stops here, before a missing output is compared.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::string committed = Read(kDir + "/gauge-feed.xml");
    EXPECT_EQ(committed, Read(made))
        << "tools/flight/gauge-feed.xml is not what the mapping makes: run\n"
           "  build/native/tools/flight/flight-protocol tools/flight/mapping.txt -o tools/flight/gauge-feed.xml";
    std::remove(made.c_str());
    // The protocol sends each token the mapping names, with its factor written exactly.
    EXPECT_NE(committed.find("<format>74=%.4f</format>"), std::string::npos);
    // This is 5 / 9 / 0.0525 to seventeen digits, the temperature factor. Searching for fixed
    // texts also fails on an empty file, which the comparison above could let through if both were
    // empty.
    EXPECT_NE(committed.find("<factor>10.582010582010582</factor>"), std::string::npos);
    // A constant has its value in the format itself, with no % conversion; 0 decimals gives a bare
    // 0.
    EXPECT_NE(committed.find("<format>335=0</format>"), std::string::npos);
}

}  // namespace
