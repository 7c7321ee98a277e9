// The workbench's parts that have no window: its command line, the values its boxes show, its
// sliders' scales, the session that keeps a module running across rebuilds and faults, the frame
// report, the file watch, the scenario player and the pace at which the report lists take frames.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "child_process.h"
#include "drawing_variables.h"
#include "file_watch.h"
#include "frame_report.h"
#include "gauge_session.h"
#include "report_pace.h"
#include "scenario_player.h"
#include "scratch_folder.h"
#include "variable_scales.h"
#include "variable_setting.h"
#include "workbench_options.h"

namespace {

// BinFolder's result must end in a separator, as this one does, because the callers append a file
// name directly.
std::string Modules() { return BinFolder() + "..\\modules\\"; }

uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// A folder counts as existing too, which the check on the session's copies folder relies on. Any
// failure to read the attributes counts as absent.
bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Replaces the whole file, so a shorter text leaves nothing of a longer one behind. The share mode
// of 0 keeps other openers out until the handle is closed, which happens before the function
// returns.
void WriteText(const std::string& path, const std::string& text) {
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote = 0;
    WriteFile(file, text.data(), DWORD(text.size()), &wrote, nullptr);
    CloseHandle(file);
}

// A folder of the test's own, removed afterwards.
class ScratchFolder : public testing::Test {
protected:
    // Sets only the path of the module; no file is there until a test puts one. The fixed name
    // gauge.gau matters because the fault messages checked below quote it, whichever build was
    // copied in.
    void SetUp() override {
        folder = MakeScratchFolder("workbench-core-test");
        module = folder + "gauge.gau";
    }
    void TearDown() override { RemoveScratchFolder(folder); }
    // Overwrites what is there, as a rebuild would. A failed ASSERT here returns from this helper
    // only: the test is marked failed but goes on.
    void Put(const std::string& from) { ASSERT_TRUE(CopyFileA(from.c_str(), module.c_str(), FALSE)) << from; }
    std::string folder, module;
};

TEST(WorkbenchOptions, ReadsEveryOption) {
    WorkbenchOptions options;
    std::string error;
    ASSERT_TRUE(ParseWorkbenchOptions({"tarvik.gau", "--set", "74=2500", "--set", "335=2", "--zoom",
                                       "3", "--panel", "102030", "--checkerboard", "--gauge", "2",
                                       "--mouse-areas", "--control-word", "0x037f", "--scenario",
                                       "climb.txt"},
                                      options, error))
        << error;
    EXPECT_EQ(options.module, "tarvik.gau");
    // A repeated --set adds to the map instead of replacing the earlier one.
    EXPECT_EQ(options.values, (std::map<uint32_t, double>{{74, 2500}, {335, 2}}));
    EXPECT_EQ(options.zoom, 3);
    EXPECT_EQ(options.panel, 0x102030u);
    EXPECT_TRUE(options.checkerboard);
    // The command line counts gauges from 1 and the options hold an index from 0, so "2" becomes
    // 1.
    EXPECT_EQ(options.gauge, 1u);
    EXPECT_TRUE(options.mouse_areas);
    EXPECT_EQ(options.control_word, 0x037F);
    EXPECT_EQ(options.scenario, "climb.txt");
}

TEST(WorkbenchOptions, RefusesWhatItDoesNotUnderstand) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // The number cases show that a value must be understood whole: 12abc is refused instead of
    // being read as 12. 0x0F7F is a well-formed number but not one of the three words offered, so
    // it is refused as well.
    const Case cases[] = {
        {{}, "no module given"},
        {{"tarvik.gau", "--set", "74=12abc"}, "--set 74=12abc: '12abc' is not a number"},
        {{"tarvik.gau", "--set", "alt=1"}, "--set alt=1: 'alt' is not a token number"},
        {{"tarvik.gau", "--zoom", "5"}, "--zoom 5: expected 1, 2, 3 or 4"},
        {{"tarvik.gau", "--zoom", "0"}, "--zoom 0: expected 1, 2, 3 or 4"},
        {{"tarvik.gau", "--panel", "12345G"}, "--panel 12345G: expected six hexadecimal digits"},
        {{"tarvik.gau", "--gauge", "0"}, "--gauge 0: expected a whole number from 1 to 16"},
        {{"tarvik.gau", "--control-word", "0x0F7F"}, "--control-word 0x0F7F: expected 0x027F, 0x037F or 0x007F"},
        {{"tarvik.gau", "--scenario"}, "--scenario needs a value"},
        {{"tarvik.gau", "--zom", "2"}, "unknown option --zom"},
        {{"tarvik.gau", "morvel.gau"}, "more than one module given"},
    };
    for (const Case& c : cases) {
        WorkbenchOptions options;
        std::string error;
        EXPECT_FALSE(ParseWorkbenchOptions(c.args, options, error)) << c.error;
        // Searching backwards from position 0 can only match at the very start, so this tests for
        // a prefix: the message may go on after the expected words.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error;
    }
}

TEST(ValueText, WritesTheShortestTextThatReadsBackToTheSameDouble) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double value;
        const char* text;
    };
    // Plain or exponent form is chosen by length: 1e+15 is shorter than its sixteen digits, while
    // 123456789012345 would grow with an exponent. The sign of -0 is kept, as losing it would
    // change the bits.
    const Case cases[] = {
        {2500, "2500"},        {0.1, "0.1"},         {-0.5, "-0.5"},
        {1013.25, "1013.25"},  {-0.0, "-0"},         {1e15, "1e+15"},
        {123456789012345, "123456789012345"},         {11428.571428571428, "11428.571428571428"},
        {5e-324, "5e-324"},          {nan, "nan"},
        {inf, "inf"},          {-inf, "-inf"},
    };
    for (const Case& c : cases) EXPECT_EQ(ValueText(c.value), c.text);

    // Whatever the box shows, typed back in, is the same value to the bit.
    std::mt19937_64 random(20261221);
    // The fixed seed gives the same patterns on each run, so a failure can be repeated. Random
    // bits spread over all exponents, which random values from a plain range would not.
    for (int i = 0; i < 20000; ++i) {
        uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // A NaN's sign and payload are not part of the text "nan", so its bits cannot be expected
        // to come back.
        if (std::isnan(value)) continue;
        std::string text = ValueText(value), why;
        double read = 0;
        ASSERT_TRUE(ParseValue(text, read, why)) << text << ": " << why;
        ASSERT_EQ(Bits(read), bits) << text;
    }
}

TEST(SliderScales, FitEachVariableAndHoldTheirEnds) {
    struct Case {
        uint32_t token;
        bool metres;
        double first, last;
        double inside;        // a value at a position
        int position;         // its position
        const char* low, *high;
    };
    // The position follows from the step: for token 74 one position is 5, so 2500 is (2500 + 1000)
    // / 5 = 700. For 342 it is 1, and 16212 - 14400 = 1812. In the rows for token 74 the metres
    // flag changes the labels and not the range.
    const Case cases[] = {
        {74, false, -1000, 15000, 2500, 700, "-1000 ft", "15000 ft"},
        {74, true, -1000, 15000, -1000, 0, "-1000 m", "15000 m"},
        {342, false, 14400, 17600, 16212, 1812, "900 mb", "1100 mb"},
        {144, false, 0, 1500 / 0.0525, 600 / 0.0525, 600, "0 \u00B0C", "1500 \u00B0C"},
        {999, false, -1000, 1000, 0, 1000, "-1000", "1000"},
    };
    for (const Case& c : cases) {
        SliderScale scale = ScaleFor(c.token, c.metres);
        // Adds the token to each failure in this pass, since the checks below do not name their
        // case.
        SCOPED_TRACE(c.token);
        EXPECT_EQ(scale.ValueAt(0), c.first);
        // The last value is computed from the step, and 1 / 0.0525 has no exact double, so it is
        // compared within a relative tolerance. The first value needs no such allowance.
        EXPECT_NEAR(scale.ValueAt(scale.positions), c.last, 1e-9 * std::fabs(c.last));
        EXPECT_EQ(scale.PositionOf(c.inside), c.position);
        // The added 1e-12 keeps the tolerance above zero when the expected value is 0, as it is
        // for token 999.
        EXPECT_NEAR(scale.ValueAt(c.position), c.inside, 1e-9 * std::fabs(c.inside) + 1e-12);
        EXPECT_EQ(scale.PositionOf(c.first - 1e6), 0) << "held at the low end";
        EXPECT_EQ(scale.PositionOf(c.last + 1e6), scale.positions) << "held at the high end";
        // NaN compares false with both ends, so clamping alone would not settle it; the scale has
        // to give it a position, and that is the low end.
        EXPECT_EQ(scale.PositionOf(std::numeric_limits<double>::quiet_NaN()), 0);
        EXPECT_EQ(scale.PositionOf(std::numeric_limits<double>::infinity()), scale.positions);
        EXPECT_EQ(scale.low_label, c.low);
        EXPECT_EQ(scale.high_label, c.high);
    }
    // The temperature slider's steps are whole degrees on the gauge's scale.
    SliderScale temperature = ScaleFor(144, false);
    // Goes the whole way from slider to text: position 600 gives 600 / 0.0525, and the meaning
    // turns that back into 600 with no stray digits.
    EXPECT_EQ(ValueMeaning(144, temperature.ValueAt(600), [](uint32_t) { return 0.0; }), "600 \u00B0C");
}

using Session = ScratchFolder;

TEST_F(Session, LoadsAPrivateCopySoTheFileStaysFreeAndRemovesItsCopies) {
    Put(Modules() + "tarvik.gau");
    std::string copies;
    {
        GaugeSession session(module);
        ASSERT_TRUE(session.Load()) << session.message();
        copies = session.copies_folder();
        std::string first = session.loaded_from();
        EXPECT_NE(first, module);
        EXPECT_EQ(first.rfind(copies, 0), 0u) << first << " is not in " << copies;
        // GetModuleHandle looks only among libraries already loaded and loads nothing itself, so
        // it can show which of the two paths the process is really using.
        HMODULE loaded = GetModuleHandleA(first.c_str());
        EXPECT_NE(loaded, nullptr) << "the copy is the library loaded";
        EXPECT_EQ(GetModuleHandleA(module.c_str()), nullptr) << "the original is not loaded";

        // A new build written over the original, while the old is loaded.
        Put(Modules() + "morvel.gau");
        // Getting here without a copy error is half of the test: Windows refuses to overwrite a
        // library file that is loaded, so the copy above works only because the session runs from
        // another file.
        ASSERT_TRUE(session.Load()) << session.message();
        EXPECT_EQ(session.gauge_names(), std::vector<std::string>{"morvel"});
        EXPECT_FALSE(Exists(first)) << "the copy of the build replaced is removed";
        EXPECT_TRUE(Exists(session.loaded_from()));
    }
    // Checked outside the inner scope because the session's destructor does the removing. The
    // folder's name was saved beforehand, as the session can no longer be asked.
    EXPECT_FALSE(Exists(copies)) << "every copy is removed with the session";
}

TEST_F(Session, ABrokenBuildIsRefusedWithItsReasonAndTheLastGoodOneRunsOn) {
    Put(Modules() + "tarvik.gau");
    GaugeSession session(module);
    ASSERT_TRUE(session.Load());
    FrameReport report;
    ASSERT_TRUE(session.DrawFrame({{74, 2500}, {335, 2}}, kControlWord53Bit, report));
    // A copy of the picture, kept to compare with the frames drawn after each refused build.
    Picture good = session.picture();
    std::string good_copy = session.loaded_from();

    struct Broken {
        std::string file;  // "" for none at all
        const char* reason;
    };
    std::string notes = folder + "notes.txt";
    WriteText(notes, "not a library\n");
    // The builds fail at successive stages: not a library, a missing bitmap, a wrong header
    // layout, a fault while installing, and no file at all. The fourth shows that even a build
    // whose own code has begun to run does not displace the one before it.
    const Broken broken[] = {
        {notes, " is not a gauge module: it is not a Windows program or library at all"},
        {BinFolder() + "preview-fixtures\\missing_bitmap.dll",
         "its gauge cannot be drawn:\nelement 1 (static image): the module has no bitmap resource 4096"},
        {BinFolder() + "workbench-fixtures\\second_gauge_broken.gau",
         "is not a gauge module this host can draw: its gauge 2 header has layout version 609"},
        {BinFolder() + "fault-fixtures\\illegal_install.gau",
         "it faulted while starting: gauge \"Illegal install\": header routine GaugeInstall: illegal "
         "instruction (0xC000001D) at gauge.gau+0x"},
        {"", ": no such file"},
    };
    // No good build is put back between the passes, so the same session has to survive all the
    // failures in a row.
    for (const Broken& b : broken) {
        SCOPED_TRACE(b.file);
        if (b.file.empty()) DeleteFileA(module.c_str());
        else Put(b.file);
        EXPECT_FALSE(session.Load());
        EXPECT_NE(session.message().find(b.reason), std::string::npos) << session.message();
        EXPECT_NE(session.message().find("Still showing the build loaded at " + session.loaded_at()),
                  std::string::npos) << session.message();
        EXPECT_EQ(session.message().find(session.copies_folder()), std::string::npos)
            << "messages name the file as the user named it, not the private copy";
        EXPECT_EQ(session.state(), GaugeSession::State::kRunning);
        EXPECT_EQ(session.loaded_from(), good_copy);
        // Uses the same values and control word as the first frame, so any difference in the
        // pixels must come from the session and not from the input.
        ASSERT_TRUE(session.DrawFrame({{74, 2500}, {335, 2}}, kControlWord53Bit, report));
        EXPECT_TRUE(session.picture().pixels == good.pixels) << "the last good build draws on";
    }
}

TEST_F(Session, AFaultStopsTheGaugeUntilItIsLoadedAgain) {
    Put(BinFolder() + "fault-fixtures\\null_read.gau");
    GaugeSession session(module);
    // The fault is in a value callback, which runs only when a frame is drawn, so loading succeeds
    // and the first DrawFrame fails.
    ASSERT_TRUE(session.Load()) << "it installs cleanly: " << session.message();
    FrameReport report;
    EXPECT_FALSE(session.DrawFrame({}, kControlWord53Bit, report));
    EXPECT_EQ(session.state(), GaugeSession::State::kStopped);
    const char* place = "gauge \"Null read\": element 3 (needle, bitmap 8192): value callback: "
                        "access violation (0xC0000005) reading 0x00000000 at gauge.gau+0x";
    // Only the start of the message is compared. The offset after the last 0x depends on how the
    // fixture was built.
    EXPECT_EQ(session.message().rfind(place, 0), 0u) << session.message();
    EXPECT_FALSE(session.DrawFrame({}, kControlWord53Bit, report)) << "nothing more is called";

    Put(Modules() + "morvel.gau");
    // A successful load is what brings a stopped session back: it clears the message, and frames
    // are drawn again.
    ASSERT_TRUE(session.Load()) << session.message();
    EXPECT_EQ(session.message(), "");
    EXPECT_TRUE(session.DrawFrame({}, kControlWord53Bit, report));
}

TEST_F(Session, TheGaugeChosenIsKeptAcrossRebuilds) {
    Put(BinFolder() + "workbench-fixtures\\two_gauges.gau");
    GaugeSession session(module);
    // Set before the first load, when there are no gauges to choose from yet; ChooseGauge below
    // switches between those of a loaded build.
    session.PreferGauge(1);
    ASSERT_TRUE(session.Load()) << session.message();
    EXPECT_EQ(session.gauge_names(), (std::vector<std::string>{"Plain", "Exact"}));
    EXPECT_EQ(session.gauge_index(), 1u);
    EXPECT_EQ(session.tokens_read(), (std::set<uint32_t>{144, 342}));
    EXPECT_EQ(session.mouse_regions().size(), 4u);

    session.ChooseGauge(0);
    FrameReport report;
    // The frame is needed before the tokens are checked: Plain reads 335 only from its callback,
    // so right after the switch the set would hold just 74.
    ASSERT_TRUE(session.DrawFrame({}, kControlWord53Bit, report));
    EXPECT_EQ(session.tokens_read(), (std::set<uint32_t>{74, 335}));
    EXPECT_EQ(session.mouse_regions().size(), 1u);

    Put(BinFolder() + "workbench-fixtures\\two_gauges.gau");
    ASSERT_TRUE(session.Load());
    EXPECT_EQ(session.gauge_index(), 0u);
    // A build with fewer gauges than the one chosen starts on its first.
    session.ChooseGauge(1);
    // This module has a single gauge, so index 1 no longer exists and the session falls back to 0.
    Put(Modules() + "tarvik.gau");
    ASSERT_TRUE(session.Load());
    EXPECT_EQ(session.gauge_index(), 0u);
}

// An exported animation is drawn by the running build itself, frame for frame what gauge-preview
// draws for the scenario, under 0x027F whatever word the window draws with; the window's frames
// go on after it.
TEST_F(Session, AScenarioIsDrawnByTheRunningBuildAsGaugePreviewDrawsIt) {
    Put(Modules() + "tarvik.gau");
    GaugeSession session(module);
    ASSERT_TRUE(session.Load());
    FrameReport report;
    // Leaves the gauge with an odd altitude and a 24-bit word on purpose. If either leaked into
    // the export, its frames would differ from those of the fresh module.
    ASSERT_TRUE(session.DrawFrame({{74, 1}}, kControlWord24Bit, report));
    Scenario scenario;
    std::string error;
    ASSERT_TRUE(ParseScenario("0 335=2 74=0\n1 74=2500\n", "", scenario, error)) << error;
    std::vector<AnimationFrame> exported, expected;
    // Receives the frames one at a time and copies each, since `exported` must outlive the call.
    // Returning true reports the frame as taken.
    auto keep = [&](const AnimationFrame& frame, std::string&) {
        exported.push_back(frame);
        return true;
    };
    ASSERT_TRUE(session.DrawScenario(scenario, 4, {{342, 15200}}, 0x505860u, keep, error, nullptr)) << error;
    {
        // Loaded from the modules folder and not from the session's copy, so it is a second
        // library with variables of its own. Its scope ends it before the session draws again.
        GaugeModule alone(Modules() + "tarvik.gau");
        ASSERT_TRUE(DrawScenario(alone, *alone.header(), scenario, 4, {{342, 15200}}, 0x505860u, expected, error,
                                 nullptr)) << error;
    }
    ASSERT_EQ(exported.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(exported[i].picture.pixels == expected[i].picture.pixels) << "frame " << i;
        // The delay is a fraction, and numerator and denominator are compared separately, so 2/8
        // would not pass for 1/4.
        EXPECT_EQ(exported[i].delay_num, expected[i].delay_num);
        EXPECT_EQ(exported[i].delay_den, expected[i].delay_den);
    }
    EXPECT_TRUE(session.DrawFrame({{74, 2500}, {335, 2}}, kControlWord53Bit, report)) << "the window draws on";
}

TEST(FrameReports, SayEachResultToTheBitAndMarkWhatAnotherWordChanges) {
    GaugeSession session(BinFolder() + "workbench-fixtures\\two_gauges.gau");
    ASSERT_TRUE(session.Load());
    FrameReport report;
    ASSERT_TRUE(session.DrawFrame({{74, 38}}, kControlWord53Bit, report));
    // The static image has no callback and gets no entry, so the needle, element 2 of the gauge,
    // is at index 0 of the report.
    ASSERT_EQ(report.callbacks.size(), 1u);
    const CallbackReport& exact = report.callbacks[0];
    EXPECT_EQ(exact.element, "element 2 (needle, bitmap 8192)");
    EXPECT_EQ(ResultText(exact.result), "-76.319999999999993");
    EXPECT_EQ(BitsText(exact.result), "0xC053147AE147AE14");
    // The comparison is with a run under 0x027F, so a frame drawn under that word has nothing to
    // be compared with and the field stays empty.
    EXPECT_FALSE(exact.under_double_precision.has_value()) << "drawn under 0x027F itself";
    EXPECT_FALSE(exact.differs());
    EXPECT_EQ(report.services, (std::vector<std::pair<std::string, int>>{
                                   {"UpdateElements", 1}, {"GenerateElements", 1},
                                   {"DrawElements", 1}, {"RefreshVariable", 1}}));

    for (uint16_t word : {kControlWord64Bit, kControlWord24Bit}) {
        ASSERT_TRUE(session.DrawFrame({{74, 38}}, word, report));
        // Taken anew after each DrawFrame, because drawing refills the report and a reference from
        // an earlier pass might no longer be valid.
        const CallbackReport& plain = report.callbacks[0];
        EXPECT_TRUE(plain.differs()) << WordText(word);
        EXPECT_EQ(plain.word_given, word);
        EXPECT_FALSE(plain.changed_word());
        std::string text = ReportText(report);
        EXPECT_NE(text.find("DIFFERS from -76.319999999999993 0xC053147AE147AE14 under 0x027F"),
                  std::string::npos) << text;
    }
    // Where the word makes no difference, there is no mark: 0 x 0.36 - 90 is exact at any precision.
    ASSERT_TRUE(session.DrawFrame({{74, 0}}, kControlWord24Bit, report));
    EXPECT_FALSE(report.callbacks[0].differs()) << ResultText(report.callbacks[0].result);

    GaugeSession altimeter(Modules() + "tarvik.gau");
    ASSERT_TRUE(altimeter.Load());
    // -0.3 rounds to zero but keeps its sign, so the readout shows -0 padded to five characters.
    // The pressure is not among the settings, so its 1013 comes from the value it starts with.
    ASSERT_TRUE(altimeter.DrawFrame({{74, -0.3}, {335, 2}}, kControlWord24Bit, report));
    ASSERT_EQ(report.callbacks.size(), 4u);
    EXPECT_TRUE(report.callbacks[0].text_callback);
    EXPECT_EQ(report.callbacks[0].text, "   -0");
    EXPECT_EQ(report.callbacks[0].char_count, 5u);
    EXPECT_EQ(report.callbacks[1].text, "1013");
    EXPECT_EQ(report.callbacks[1].char_count, 4u);
    for (const CallbackReport& callback : report.callbacks)
        EXPECT_FALSE(callback.differs()) << callback.element << ": the altimeter is exact under 0x007F";
}

using Watch = ScratchFolder;

TEST_F(Watch, ReportsAChangeOnceTheFileHoldsStill) {
    WriteText(module, "first");
    // The watch takes the file as it is now for its starting point, so the first poll reports
    // nothing.
    FileWatch watch(module);
    EXPECT_FALSE(watch.Changed());
    // The new text also has another length, so the file's size changes even if both writes fall
    // within one tick of the file time.
    WriteText(module, "second, longer");
    EXPECT_FALSE(watch.Changed()) << "not until it has held still for one poll";
    // A change takes two polls: the first sees that the file differs, the second that it has
    // stayed the same since. This keeps a build that is still being written from being loaded half
    // done.
    EXPECT_TRUE(watch.Changed());
    EXPECT_FALSE(watch.Changed()) << "once";
    DeleteFileA(module.c_str());
    EXPECT_FALSE(watch.Changed());
    EXPECT_TRUE(watch.Changed()) << "a file gone is a change";
    WriteText(module, "back");
    // Takes the present file as already seen, for a load that did not come from a poll. Two polls
    // follow because an unaccepted change would show only at the second.
    watch.Accept();
    EXPECT_FALSE(watch.Changed()) << "accepted as seen";
    EXPECT_FALSE(watch.Changed());
}

using Player = ScratchFolder;

TEST_F(Player, PlaysOnTheClockPausesAndScrubsWithinTheScenario) {
    std::string climb = folder + "climb.txt", bad = folder + "bad.txt";
    WriteText(climb, "# a climb\n1 74=0\n5 74=1000\n");
    // The third line goes back from 2 to 1, which is the fault the error must place at bad.txt:3.
    WriteText(bad, "0 74=0\n2 74=1\n1 74=2\n");
    ScenarioPlayer player;
    std::string error;
    EXPECT_FALSE(player.Open(bad, error));
    EXPECT_NE(error.find("bad.txt:3: times must ascend"), std::string::npos) << error;
    EXPECT_FALSE(player.open()) << "nothing is played";

    ASSERT_TRUE(player.Open(climb, error)) << error;
    // The scenario begins at its first time, 1, and not at 0, so seeking below that stops at 1.
    EXPECT_EQ(player.position(), 1.0);
    player.Seek(99);
    EXPECT_EQ(player.position(), 5.0);
    player.Seek(-3);
    EXPECT_EQ(player.position(), 1.0);

    // Play notes the clock and the position, and Tick adds the time since: 1.0 + (101.5 - 100.0) =
    // 2.5.
    player.Play(100.0);
    EXPECT_TRUE(player.Tick(101.5));
    EXPECT_EQ(player.position(), 2.5);
    player.Pause();
    EXPECT_FALSE(player.Tick(103.0)) << "paused";
    EXPECT_EQ(player.position(), 2.5);
    // Starts from the position held, with a new clock reading, so the time spent paused is not
    // played. Ten seconds on, 2.5 + 10 = 12.5 is past the end and is held at 5.
    player.Play(200.0);
    EXPECT_TRUE(player.Tick(210.0));
    EXPECT_EQ(player.position(), 5.0) << "held at the end";
    EXPECT_FALSE(player.playing()) << "and paused there";
    player.Play(300.0);
    EXPECT_EQ(player.position(), 1.0) << "playing from the end starts again";

    // The file is checked in full before it replaces anything, so the player still has the climb
    // after the refusal.
    EXPECT_FALSE(player.Open(bad, error));
    EXPECT_EQ(player.path(), climb) << "a bad file leaves the open scenario as it was";
}

TEST(ReportPace, ListsEveryFrameByHandAndOneASecondWhilePlaying) {
    ReportPace pace;
    // Frames by hand are each listed, however fast they come.
    for (double now : {10.0, 10.01, 10.02}) EXPECT_TRUE(pace.Take(now, false)) << now;

    // A scenario playing at 60 frames a second, for a little over three seconds: its first frame
    // at once, then one a second.
    std::vector<double> listed;
    // Frame 190 falls at 190 / 60, about 3.17 seconds, so the frames listed are those near 0, 1, 2
    // and 3 seconds.
    for (int frame = 0; frame <= 190; ++frame) {
        double now = 20.0 + frame / 60.0;
        if (pace.Take(now, true)) listed.push_back(now - 20.0);
    }
    ASSERT_EQ(listed.size(), 4u);
    // A frame can be listed only when one is drawn, so each may come up to one frame late. The
    // extra 1e-9 allows for rounding in the times.
    for (size_t i = 0; i < listed.size(); ++i)
        EXPECT_NEAR(listed[i], double(i), 1.0 / 60 + 1e-9) << "listed frame " << i;

    // Paused (or scrubbed while paused) just after a frame was listed: the next frame at once.
    EXPECT_TRUE(pace.Take(23.2, false));
    // And played again: its first frame at once, the next a second later.
    EXPECT_TRUE(pace.Take(23.21, true));
    // The second is counted from the frame listed at 23.21 and not from whole seconds: 24.2 is
    // 0.99 later and is passed over, while 24.25 is 1.04 later and is listed.
    EXPECT_FALSE(pace.Take(23.5, true));
    EXPECT_FALSE(pace.Take(24.2, true));
    EXPECT_TRUE(pace.Take(24.25, true));
}

}  // namespace
