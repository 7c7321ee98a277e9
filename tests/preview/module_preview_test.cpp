// gauge-preview run on every module, as a gauge's author runs it: it draws the gauge as the drawing
// host does, lists the variables the gauge uses, and takes a value for each token a needle names.
#include <gtest/gtest.h>

#include <windows.h>

#include <set>
#include <string>

#include "child_process.h"
#include "drawing_png.h"
#include "drawn_gauge.h"
#include "module_under_test.h"

namespace {

class ModulePreview : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        char temp[MAX_PATH];
        GetTempPathA(MAX_PATH, temp);
        // The module's name and the process id keep runs going on at the same time from
        // overwriting or deleting each other's picture.
        output = std::string(temp) + "module-preview-" + TestNameOf(ModuleUnderTest()) + "-" +
                 std::to_string(GetCurrentProcessId()) + ".png";
    }
    void TearDown() override { DeleteFileA(output.c_str()); }
    ProgramRun Preview(std::vector<std::string> args) {
        // The module goes before the options, so each caller passes only what differs.
        args.insert(args.begin(), ModuleUnderTest());
        return RunProgram(BinFolder() + "gauge-preview.exe", args);
    }
    std::string output;
};

TEST_F(ModulePreview, DrawsTheGaugeAsTheDrawingHostDoes) {
    ProgramRun run = Preview({"-o", output});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture written;
    std::string error;
    ASSERT_TRUE(LoadPicture(output, written, error)) << error;
    DrawnGauge gauge(ModuleUnderTest());
    ASSERT_EQ(gauge.problem(), "");
    // No values are given here, matching the run above, which had no --set.
    Picture drawn = gauge.Show({});
    ASSERT_EQ(written.width, drawn.width);
    ASSERT_EQ(written.height, drawn.height);
    EXPECT_TRUE(written.pixels == drawn.pixels) << "the PNG holds other pixels than the host drew";
    int shown = 0;
    // Two blank pictures would also compare equal, so at least one pixel must have some alpha.
    for (uint32_t pixel : written.pixels) shown += (pixel >> 24) != 0;
    EXPECT_GT(shown, 0) << "the picture is see-through everywhere";
}

TEST_F(ModulePreview, ListsAndTakesTheTokensTheNeedlesName) {
    DrawnGauge gauge(ModuleUnderTest());
    ASSERT_EQ(gauge.problem(), "");
    // A set, so a token shared by several needles is tried once. With no needles the loop below is
    // empty and only the listing is checked.
    std::set<uint32_t> tokens;
    for (ElementHeader* element : WalkElements(*GaugeModule(ModulePath(ModuleUnderTest())).header()))
        if (element->kind == kNeedle) tokens.insert(reinterpret_cast<NeedleElement*>(element)->source.token);
    ProgramRun listed = Preview({"--list-variables"});
    ASSERT_EQ(listed.status, 0u) << listed.output;
    const size_t used = listed.output.find("tokens the gauge");
    ASSERT_NE(used, std::string::npos) << listed.output;
    for (uint32_t token : tokens) {
        // The search starts at the heading, so a number printed earlier cannot count. The leading
        // space keeps 74 from matching the end of 174.
        EXPECT_NE(listed.output.find(" " + std::to_string(token), used), std::string::npos)
            << "--list-variables does not name token " << token << ":\n" << listed.output;
        // Each token is set alone in its own run, and only the exit status is judged, not the
        // picture. A failure does not stop the remaining tokens from being tried.
        ProgramRun set = Preview({"--set", std::to_string(token) + "=1", "-o", output});
        EXPECT_EQ(set.status, 0u) << "--set " << token << "=1: " << set.output;
    }
}

}  // namespace
