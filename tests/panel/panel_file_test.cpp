// The panel file's own syntax, before any module is looked for: what a good file gives, and for
// each kind of slip the message, which names the file and the line.
#include <gtest/gtest.h>

#include <string>

#include "panel_file.h"

namespace {

constexpr char kHead[] = "[Window00]\nfile=background.bmp\n";

// The text mixes what the parser must put up with: a comment and a blank line, a section that is
// not a window, keys in either case, spaces around '=', comments after a value, and a key it has
// no use for (size_mm). The gauge lines stand out of order on purpose, gauge01 before gauge00, so
// that sorting by number shows.
TEST(PanelFile, ReadsWindowsBackgroundsAndGaugeLinesInNumberOrder) {
    const char* text =
        "// a comment\n"
        "[Window Titles]\n"
        "window00=Main panel\n"
        "\n"
        "[Window00]\n"
        "FILE = panel.bmp ; trailing comment\n"
        "size_mm=640\n"
        "gauge01=morvel!morvel, 340, 10, 360\n"
        "Gauge00=tarvik!Altimeter, 20, 36   // comment\n"
        "gauge02=vsi.gau!Vertical speed, -0, +5, 100, 80\n"
        "[Window01]\n"
        "file=second.bmp\n";
    PanelFile panel;
    std::string error;
    ASSERT_TRUE(ParsePanelFile(text, "panel.cfg", panel, error)) << error;
    // [Window Titles] begins with the same word but has no number, so only [Window00] and
    // [Window01] count, although a window00= key stands under it.
    ASSERT_EQ(panel.windows.size(), 2u);
    const PanelWindowSection& main = panel.windows[0];
    EXPECT_EQ(main.section, "Window00");
    EXPECT_EQ(main.background, "panel.bmp");
    EXPECT_EQ(main.background_line, 6);
    ASSERT_EQ(main.gauges.size(), 3u);
    // The rows follow the gauge numbers, so their lines run 9, 8, 10. A width or height of 0 means
    // the line left it out. The last row also shows that "vsi.gau" is stored as "vsi", and that
    // the signed -0 and +5 are read as 0 and 5.
    struct Expected {
        int line, number;
        const char *module, *gauge;
        int x, y, width, height;
    } expected[] = {{9, 0, "tarvik", "Altimeter", 20, 36, 0, 0},
                    {8, 1, "morvel", "morvel", 340, 10, 360, 0},
                    {10, 2, "vsi", "Vertical speed", 0, 5, 100, 80}};
    for (size_t i = 0; i < 3; ++i) {
        const PanelGaugeLine& got = main.gauges[i];
        const Expected& want = expected[i];
        SCOPED_TRACE("gauge " + std::to_string(i));
        EXPECT_EQ(got.line, want.line);
        EXPECT_EQ(got.number, want.number);
        EXPECT_EQ(got.module, want.module);
        EXPECT_EQ(got.gauge, want.gauge);
        EXPECT_EQ(got.x, want.x);
        EXPECT_EQ(got.y, want.y);
        EXPECT_EQ(got.width, want.width);
        EXPECT_EQ(got.height, want.height);
    }
    // A window with a background and no gauges is accepted.
    EXPECT_EQ(panel.windows[1].section, "Window01");
    EXPECT_TRUE(panel.windows[1].gauges.empty());
}

// The text is a std::string so that a case can join kHead and its own lines when the table is
// built.
struct BadPanel {
    const char* name;
    std::string text;
    const char* message;  // the whole message
};

class PanelFileMistakes : public testing::TestWithParam<BadPanel> {};

// The messages are compared whole, so any change to the parser's wording or to the line it blames
// must be made in the table too.
TEST_P(PanelFileMistakes, AreRefusedNamingTheFileAndLine) {
    PanelFile panel;
    std::string error;
    EXPECT_FALSE(ParsePanelFile(GetParam().text, "panel.cfg", panel, error));
    EXPECT_EQ(error, GetParam().message);
    // In GaugeNumberTwice the window, its background and one good gauge come before the bad line,
    // so this holds only if what was already read is dropped.
    EXPECT_TRUE(panel.windows.empty()) << "a refused file leaves no windows behind";
}

// Some rows fix less obvious choices. A missing file= is blamed on the section's line, 1, but an
// empty one on its own line, 2. [window00] repeats [Window00], so section names ignore case. The X
// of XNotANumber ends in the letter O, not a zero. 99999999999 does not fit a 32-bit int and is
// refused rather than wrapped. A trailing comma makes an empty fourth part, hence the message
// about WIDTH. The names become part of the test names, so they must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelFileMistakes,
    testing::Values(
        BadPanel{"NoWindow", "[Views]\nview=1\n",
                 "panel.cfg:2: no [WindowNN] section: a panel's gauges stand in [Window00], [Window01], ..."},
        BadPanel{"NoBackground", "[Window00]\ngauge00=tarvik!Altimeter, 0, 0\n",
                 "panel.cfg:1: [Window00] has no file= line naming its background bitmap"},
        BadPanel{"EmptyBackground", "[Window00]\nfile=\n", "panel.cfg:2: file= names no background bitmap"},
        BadPanel{"UnclosedSection", "[Window00\n", "panel.cfg:1: '[Window00' opens a section but does not close it with ']'"},
        BadPanel{"SectionTwice", std::string(kHead) + "[window00]\n",
                 "panel.cfg:3: [window00] is given twice (first on line 1)"},
        BadPanel{"NotAKeyLine", std::string(kHead) + "gauge00 tarvik!Altimeter\n",
                 "panel.cfg:3: 'gauge00 tarvik!Altimeter' is neither a [section] nor a KEY=VALUE line"},
        BadPanel{"GaugeNumberTwice",
                 std::string(kHead) + "gauge00=tarvik!Altimeter, 0, 0\ngauge00=morvel!morvel, 0, 0\n",
                 "panel.cfg:4: gauge00 is given twice in [Window00] (first on line 3)"},
        BadPanel{"NoBang", std::string(kHead) + "gauge00=tarvik, 0, 0\n",
                 "panel.cfg:3: 'tarvik' names no gauge: write MODULE!GAUGE, the module's file name "
                 "without .gau, '!', and the gauge's name (tarvik!Altimeter)"},
        BadPanel{"NoGaugeName", std::string(kHead) + "gauge00=tarvik!, 0, 0\n",
                 "panel.cfg:3: 'tarvik!' leaves the gauge out: write MODULE!GAUGE (tarvik!Altimeter)"},
        BadPanel{"NoModuleName", std::string(kHead) + "gauge00=!Altimeter, 0, 0\n",
                 "panel.cfg:3: '!Altimeter' leaves the module out: write MODULE!GAUGE (tarvik!Altimeter)"},
        BadPanel{"ModuleAsAPath", std::string(kHead) + "gauge00=..\\tarvik!Altimeter, 0, 0\n",
                 "panel.cfg:3: '..\\tarvik' is a path: a panel names a module by its file name alone"},
        BadPanel{"TooFewParts", std::string(kHead) + "gauge00=tarvik!Altimeter, 10\n",
                 "panel.cfg:3: 'tarvik!Altimeter, 10' is not MODULE!GAUGE, X, Y[, WIDTH[, HEIGHT]]: it has 2 parts"},
        BadPanel{"TooManyParts", std::string(kHead) + "gauge00=tarvik!Altimeter, 1, 2, 3, 4, 5\n",
                 "panel.cfg:3: 'tarvik!Altimeter, 1, 2, 3, 4, 5' is not MODULE!GAUGE, X, Y[, WIDTH[, "
                 "HEIGHT]]: it has 6 parts"},
        BadPanel{"XNotANumber", std::string(kHead) + "gauge00=tarvik!Altimeter, 1O, 2\n",
                 "panel.cfg:3: X '1O' is not a whole number"},
        BadPanel{"YAFraction", std::string(kHead) + "gauge00=tarvik!Altimeter, 10, 2.5\n",
                 "panel.cfg:3: Y '2.5' is not a whole number"},
        BadPanel{"XEmpty", std::string(kHead) + "gauge00=tarvik!Altimeter, , 2\n",
                 "panel.cfg:3: X '' is not a whole number"},
        BadPanel{"XHuge", std::string(kHead) + "gauge00=tarvik!Altimeter, 99999999999, 2\n",
                 "panel.cfg:3: X '99999999999' is not a whole number"},
        BadPanel{"WidthZero", std::string(kHead) + "gauge00=tarvik!Altimeter, 10, 20, 0\n",
                 "panel.cfg:3: WIDTH 0: a gauge's size must be at least 1"},
        BadPanel{"HeightZero", std::string(kHead) + "gauge00=tarvik!Altimeter, 10, 20, 100, 0\n",
                 "panel.cfg:3: HEIGHT 0: a gauge's size must be at least 1"},
        BadPanel{"WidthNegative", std::string(kHead) + "gauge00=tarvik!Altimeter, 10, 20, -100\n",
                 "panel.cfg:3: WIDTH -100: a gauge's size must be at least 1"},
        BadPanel{"TrailingComma", std::string(kHead) + "gauge00=tarvik!Altimeter, 10, 20,\n",
                 "panel.cfg:3: WIDTH '' is not a whole number"}),
    [](const testing::TestParamInfo<BadPanel>& info) { return info.param.name; });

}  // namespace
