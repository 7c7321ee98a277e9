// A panel's gauges alive at once in one host: the mistakes that need the modules to be found (each
// message naming the file and line), a gauge that faults beside one that does not, two gauges of one
// module beside a third module, and the panel lines the pilots' guide prints.
#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "panel.h"
#include "panel_folder.h"

#ifndef PANEL_SOURCE_DIR
#error "PANEL_SOURCE_DIR names the source tree, for the pilots' guide"
#endif

namespace {

// The colour is 0xRRGGBB without alpha, as WriteBackground takes it.
constexpr uint32_t kGrey = 0x405060;
constexpr int kWidth = 800, kHeight = 400;

std::string Head(const std::string& background = "background.bmp") {
    return "[Window00]\nfile=" + background + "\n";
}

// The panel folder every case starts from: a background of 800 x 400, the two gauges' modules, and
// two files that look like what they are not.
struct Folder : PanelFolder {
    // The base class has made the scratch folder by the time this body runs, so the files can be
    // written straight away. A case that needs more modules or another background adds them
    // itself.
    Folder() {
        WriteBackground("background.bmp", kWidth, kHeight, kGrey);
        CopyModule("tarvik.gau", "tarvik.gau");
        CopyModule("morvel.gau", "morvel.gau");
        // Both files exist under the right extension but hold plain text, so they get past the
        // search for the file and fail only when they are read or loaded.
        Write("notes.bmp", "not a bitmap\n");
        Write("notes.gau", "not a library\n");
    }
};

// The message is a function, not a string, because it holds the scratch folder's path, which is
// known only once the test has made the folder.
struct Mistake {
    const char* name;
    std::string lines;  // after the window's heading and file= line, unless it gives its own
    // The whole message, from the folder the panel is in.
    std::function<std::string(const std::string& folder)> message;
    // True only where the module file itself is bad. A module that is not found, or that lacks the
    // gauge named, is the panel file's mistake and leaves it false.
    bool module_at_fault = false;
};

class PanelMistakes : public testing::TestWithParam<Mistake> {};

TEST_P(PanelMistakes, AreRefusedNamingTheFileAndLineAndNothingIsKeptAlive) {
    Folder folder;
    const Mistake& mistake = GetParam();
    // rfind with position 0 can match only at the very start, so this asks whether the case begins
    // with a section of its own; if not, the usual heading is put before it.
    std::string text = mistake.lines.rfind("[", 0) == 0 ? mistake.lines : Head() + mistake.lines;
    folder.Write("panel.cfg", text);
    Panel panel;
    std::string error;
    // The empty list is the extra gauge folders, so modules are looked for beside the panel file
    // and then in the host's usual place.
    EXPECT_FALSE(panel.Open(folder.File("panel.cfg"), {}, LoadModuleAsIs, error));
    EXPECT_EQ(error, mistake.message(folder.path()));
    EXPECT_EQ(panel.module_at_fault(), mistake.module_at_fault);
    // In SameGaugeTwice two good gauge lines come before the bad one, and still neither a gauge
    // nor a window may be left after the refusal.
    EXPECT_TRUE(panel.gauges().empty());
    EXPECT_TRUE(panel.windows().empty());
}

// Open is given the full path, so its messages begin with the folder, unlike those of the parser's
// own tests, which pass the bare "panel.cfg".
std::string Cfg(const std::string& folder, int line) { return folder + "panel.cfg:" + std::to_string(line) + ": "; }

// The altimeter is 308 x 308, so at x 600 its last column is 600 + 308 - 1 = 907, past the
// background's last, 799. For morvel only the width 500 is given, and the height follows its 425 x
// 420 shape: 420 * 500 / 425 = 494.1, so 494 rows, too many for 400. The spans in the messages
// name the last pixel covered, not the one after it. In SameGaugeTwice both altimeters fit the
// background, the second ending at x 707, so the repeat is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Table, PanelMistakes,
    testing::Values(
        Mistake{"ModuleNotThere", "gauge00=tarvik!Altimeter, 0, 0\ngauge01=nosuch!Altimeter, 0, 0\n",
                [](const std::string& f) {
                    return Cfg(f, 4) + "there is no gauge module nosuch.gau: looked for " + f + "nosuch.gau, " +
                           ModulePath("nosuch.gau");
                }},
        Mistake{"GaugeNameNotListed", "gauge00=tarvik!altimeter, 0, 0\n",
                [](const std::string& f) {
                    return Cfg(f, 3) + "tarvik.gau: its Linkage lists no gauge named \"altimeter\"; it "
                                       "lists only \"Altimeter\" (the names are case-sensitive)";
                }},
        Mistake{"OutsideOnTheRight", "gauge00=tarvik!Altimeter, 600, 10\n",
                [](const std::string& f) {
                    return Cfg(f, 3) + "tarvik!Altimeter at 600, 10, 308 x 308, falls outside [Window00]'s "
                                       "background (800 x 400): it spans x 600 to 907, y 10 to 317";
                }},
        Mistake{"OutsideAbove", "gauge00=tarvik!Altimeter, 10, -1\n",
                [](const std::string& f) {
                    return Cfg(f, 3) + "tarvik!Altimeter at 10, -1, 308 x 308, falls outside [Window00]'s "
                                       "background (800 x 400): it spans x 10 to 317, y -1 to 306";
                }},
        Mistake{"OutsideOnceScaled", "gauge00=morvel!morvel, 0, 0, 500\n",
                [](const std::string& f) {
                    return Cfg(f, 3) + "morvel!morvel at 0, 0, 500 x 494, falls outside [Window00]'s "
                                       "background (800 x 400): it spans x 0 to 499, y 0 to 493";
                }},
        Mistake{"BackgroundNotThere", Head("nosuch.bmp") + "gauge00=tarvik!Altimeter, 0, 0\n",
                [](const std::string& f) {
                    return Cfg(f, 2) + "the background bitmap nosuch.bmp of [Window00]: " + f +
                           "nosuch.bmp is not there";
                }},
        Mistake{"BackgroundNotABitmap", Head("notes.bmp"),
                [](const std::string& f) {
                    return Cfg(f, 2) + "the background bitmap notes.bmp of [Window00]: " + f +
                           "notes.bmp cannot be read as a Windows bitmap (BMP)";
                }},
        Mistake{"SameGaugeTwice", "gauge00=tarvik!Altimeter, 0, 0\ngauge01=morvel!morvel, 320, 0, 300\n"
                                  "gauge02=tarvik!Altimeter, 400, 0\n",
                [](const std::string& f) {
                    return Cfg(f, 5) + "tarvik!Altimeter is on this panel already (line 3): its records "
                                       "live in tarvik.gau's own data, so the module can show that gauge "
                                       "once; to show two, copy the module to a file of another name";
                }},
        Mistake{"NotAModule", "gauge00=notes!Notes, 0, 0\n",
                [](const std::string& f) {
                    return Cfg(f, 3) + f + "notes.gau is not a gauge module: it is not a Windows program or "
                                           "library at all";
                },
                true},
        Mistake{"SyntaxFirst", "gauge00=tarvik!Altimeter, 0, zero\n",
                [](const std::string& f) { return Cfg(f, 3) + "Y 'zero' is not a whole number"; }}),
    [](const testing::TestParamInfo<Mistake>& info) { return info.param.name; });

TEST(PanelHost, APanelFileThatIsNotThereOrIsAFolderIsRefused) {
    Folder folder;
    Panel panel;
    std::string error;
    EXPECT_FALSE(panel.Open(folder.File("nosuch.cfg"), {}, LoadModuleAsIs, error));
    EXPECT_EQ(error, "there is no panel file " + folder.File("nosuch.cfg"));
    // The same name is now a folder. It exists, so it needs a different message from the missing
    // file above, and the same Panel object must take a second Open after a failed one.
    folder.MakeFolder("panel.cfg");
    EXPECT_FALSE(panel.Open(folder.File("panel.cfg"), {}, LoadModuleAsIs, error));
    EXPECT_EQ(error, folder.File("panel.cfg") + " is a folder, not a panel file");
}

TEST(PanelHost, FindsModulesInTheGaugesFolderFirstAndTellsOfOverlaps) {
    Folder folder;
    // The folder must exist before a module is copied into it, and MakeFolder also sees to it that
    // the copy is deleted at the end.
    folder.MakeFolder("mine");
    folder.CopyModule("morvel.gau", "mine\\tarvik.gau");  // another module under tarvik's name
    folder.Write("panel.cfg", Head() + "gauge00=tarvik!Altimeter, 0, 0\ngauge01=morvel!morvel, 300, 0, 300\n");
    Panel panel;
    std::string error;
    ASSERT_TRUE(panel.Open(folder.File("panel.cfg"), {}, LoadModuleAsIs, error)) << error;
    ASSERT_EQ(panel.warnings().size(), 1u);
    // The altimeter covers x 0 to 307 and morvel starts at 300, which gives 308 - 300 = 8 columns.
    // Morvel at width 300 is 420 * 300 / 425 = 296 rows high, less than the altimeter's 308, so
    // the overlap is 8 x 296. Unlike a gauge outside the background, an overlap does not stop the
    // panel from opening.
    EXPECT_EQ(panel.warnings()[0], folder.File("panel.cfg") + ":4: warning: morvel!morvel overlaps "
                                   "tarvik!Altimeter (line 3) over 8 x 296 pixels; it is drawn over it");
    // With no extra folder given, the copy beside the panel file is used, and the one under "mine"
    // is not looked at.
    EXPECT_EQ(panel.gauges()[0].module_path, folder.File("tarvik.gau"));

    // With --gauges mine, "tarvik" is the module there, which lists no Altimeter.
    EXPECT_FALSE(panel.Open(folder.File("panel.cfg"), {folder.File("mine")}, LoadModuleAsIs, error));
    // The name "morvel" in the message proves which file was loaded, since the tarvik.gau beside
    // the panel does list Altimeter. The panel was open from the first call, so this also covers
    // opening again over a live one.
    EXPECT_EQ(error, folder.File("panel.cfg") + ":3: tarvik.gau: its Linkage lists no gauge named "
                     "\"Altimeter\"; it lists only \"morvel\" (the names are case-sensitive)");
}

// The pixels of the gauge's place on its window, as a picture of the place's size.
Picture Place(const Panel& panel, size_t gauge) {
    // The right and bottom of a RECT lie one past the last pixel, so plain subtraction gives the
    // size: a 308-wide gauge at x 0 has its right at 308.
    const RECT& place = panel.gauges()[gauge].place;
    const Picture& window = panel.windows()[panel.gauges()[gauge].window].picture;
    Picture cut(place.right - place.left, place.bottom - place.top);
    for (int y = 0; y < cut.height; ++y)
        for (int x = 0; x < cut.width; ++x) cut.at(x, y) = window.at(place.left + x, place.top + y);
    return cut;
}

// The exact opaque colour of the mark laid over a stopped gauge. The counts below depend on it, so
// a change of the mark's colour must be made here too.
bool Red(uint32_t pixel) { return pixel == 0xFFD02020u; }

TEST(PanelHost, AGaugeThatFaultsStopsAloneItsLastPictureMarkedWhileTheOtherGoesOn) {
    Folder folder;
    folder.CopyModule("fault-fixtures\\late_fault.gau", "late_fault.gau");
    // The altimeter ends at x 307 and the other gauge starts at 400, so neither draws over the
    // other and each place can be judged by itself.
    folder.Write("panel.cfg", Head() + "gauge00=tarvik!Altimeter, 0, 0\ngauge01=late_fault!Late fault, 400, 0\n");
    Panel panel;
    std::string error;
    ASSERT_TRUE(panel.Open(folder.File("panel.cfg"), {}, LoadModuleAsIs, error)) << error;
    // A first frame at a value both gauges can draw. Without it there would be no good picture to
    // keep when the fault comes.
    panel.Draw({{74, 500}, {335, 2}});
    ASSERT_FALSE(panel.gauges()[1].stopped());
    // Held as a copy, so that the later calls of Draw cannot change what the kept picture is
    // compared with.
    Picture late_before = panel.gauges()[1].picture();

    panel.Draw({{74, 2000}, {335, 2}});  // past what the late gauge draws: it faults
    ASSERT_TRUE(panel.gauges()[1].stopped());
    // The description must lead to the spot: the gauge, the element's number, kind and bitmap, and
    // which of its callbacks failed in what way.
    EXPECT_NE(panel.gauges()[1].drawing->fault()->Describe().find("gauge \"Late fault\": element 3 "
                                                                 "(needle, bitmap 8192): value callback: "
                                                                 "access violation"),
              std::string::npos);
    EXPECT_TRUE(panel.gauges()[1].picture().pixels == late_before.pixels) << "its last picture is kept";
    // Taken from the same Draw in which the other gauge faulted, as the mark to tell whether the
    // altimeter still moves in the next one.
    Picture altimeter_at_2000 = Place(panel, 0);

    // One more frame with the fault already behind it: the altimeter must follow 74 from 2000 to
    // 7000, while the stopped gauge keeps its old picture under the mark.
    panel.Draw({{74, 7000}, {335, 2}});
    EXPECT_FALSE(panel.gauges()[0].stopped());
    EXPECT_FALSE(Place(panel, 0).pixels == altimeter_at_2000.pixels) << "the altimeter stopped too";
    // The stopped gauge's place: its last picture, under a red frame and hatch.
    Picture marked = Place(panel, 1);
    int red = 0, kept = 0;
    Picture expected = late_before;
    LayOver(late_before, expected, 0, 0);
    for (int y = 0; y < marked.height; ++y)
        for (int x = 0; x < marked.width; ++x) {
            // Red pixels belong to the mark and are left out of the comparison. Of the others only
            // fully opaque ones are compared, because where the gauge is transparent the window
            // shows the background instead.
            if (Red(marked.at(x, y))) ++red;
            else if (late_before.at(x, y) >> 24 == 0xFF) kept += marked.at(x, y) == late_before.at(x, y);
        }
    // The top row must be red from end to end, which the stripes of a hatch alone would not give.
    for (int x = 0; x < marked.width; ++x) EXPECT_TRUE(Red(marked.at(x, 0))) << "no red frame at x " << x;
    // The two shares hold the mark between limits: over a tenth of the place is red, so it can't
    // be missed, and over half still shows the old picture.
    EXPECT_GT(red, marked.width * marked.height / 10) << "the hatch is missing";
    EXPECT_GT(kept, marked.width * marked.height / 2) << "the last picture does not show under the mark";
}

// Two gauges of one module and a third module, alive at once: every service finds the gauge it
// serves, so each draws exactly what it draws alone and each counts only its own calls.
TEST(PanelHost, EveryServiceFindsItsOwnGaugeAmongSeveralOfOneModule) {
    Folder folder;
    // This module lists two gauges, Plain and Exact. The panel puts the altimeter between them, so
    // gauges of one module are not neighbours in the drawing order.
    folder.CopyModule("workbench-fixtures\\two_gauges.gau", "two_gauges.gau");
    folder.WriteBackground("wide.bmp", 1000, 320, kGrey);
    folder.Write("panel.cfg", Head("wide.bmp") + "gauge00=two_gauges!Plain, 0, 0\ngauge01=tarvik!Altimeter, 320, 0\n"
                              "gauge02=two_gauges!Exact, 640, 0\n");
    // One set of values goes to the shared panel and to each single one, so a difference in a
    // picture can't come from the input.
    const std::map<uint32_t, double> values = {{74, 1234}, {144, 77}, {335, 2}, {342, 16000}};
    std::vector<Picture> together;
    std::vector<std::map<Service, int>> counts;
    {
        // This panel lives only inside the braces. It is gone, with its gauges, before the single
        // panels below are opened, so the pictures and counts needed later are copied out first.
        Panel panel;
        std::string error;
        ASSERT_TRUE(panel.Open(folder.File("panel.cfg"), {}, LoadModuleAsIs, error)) << error;
        // Opening a gauge may already call services. Starting from zero here, and again for each
        // single panel, makes the counts cover exactly one Draw.
        for (PanelGauge& gauge : panel.gauges()) gauge.drawing->ResetServiceCounts();
        panel.Draw(values);
        for (const PanelGauge& gauge : panel.gauges()) {
            ASSERT_FALSE(gauge.stopped()) << gauge.label;
            together.push_back(gauge.picture());
            counts.push_back(gauge.drawing->service_counts());
        }
        // Gauges 0 and 2 must share one loaded module; two separate copies would make it easy to
        // tell their calls apart and the test would prove little.
        EXPECT_EQ(panel.gauges()[0].module, panel.gauges()[2].module) << "the module was loaded twice";
    }
    // Each pair is a module file and the gauge's index in that module, in the order of the panel's
    // lines, so entry i is compared with together[i] and counts[i]. Plain is index 0 of
    // two_gauges.gau and Exact index 1.
    const std::pair<const char*, size_t> alone[] = {{"two_gauges.gau", 0}, {"tarvik.gau", 0}, {"two_gauges.gau", 1}};
    for (size_t i = 0; i < 3; ++i) {
        Panel one;
        std::string error;
        // OpenOne takes the module and the index directly, with no panel file, which gives the
        // gauge a host with no neighbours.
        ASSERT_TRUE(one.OpenOne(folder.File(alone[i].first), alone[i].second, LoadModuleAsIs, error)) << error;
        one.gauges()[0].drawing->ResetServiceCounts();
        one.Draw(values);
        // These are the gauges' own pictures, not cuts from the window, so their different
        // positions on the panel don't matter.
        EXPECT_TRUE(one.gauges()[0].picture().pixels == together[i].pixels) << "gauge " << i << " draws otherwise on a panel";
        EXPECT_EQ(one.gauges()[0].drawing->service_counts(), counts[i]) << "gauge " << i;
    }
    // Only the altimeter refreshes its variables in a frame, and each gauge's own element services
    // were called once each.
    EXPECT_EQ(counts[1][Service::RefreshVariable], 5);
    // Looking up a service that was never called adds it to the map with a count of 0. So these
    // lookups must come after the loop has compared the maps whole, or the added entry could make
    // equal counts differ.
    EXPECT_EQ(counts[0][Service::RefreshVariable], 1);
    EXPECT_EQ(counts[2][Service::RefreshVariable], 0);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(counts[i][Service::DrawElements], 1) << "gauge " << i;
}

// The pilots' guide tells how a panel names each gauge; its lines must name them as the released
// modules do.
TEST(PanelHost, ThePilotsGuideNamesEachGaugeAsItsModuleDoes) {
    std::string guide = ReadWholeFile(std::string(PANEL_SOURCE_DIR) + "/release/README.md");
    // ReadWholeFile gives an empty string when the file can't be opened, so this catches a wrong
    // source folder.
    ASSERT_FALSE(guide.empty()) << "cannot read release/README.md";
    // Gathers the guide's panel lines by their looks: any line holding "gauge", '=' and '!' is
    // taken, with its indent removed. A sentence in the guide that holds all three would be
    // gathered too and go to the parser.
    std::string lines;
    std::istringstream text(guide);
    for (std::string line; std::getline(text, line);)
        if (line.find("gauge") != std::string::npos && line.find('=') != std::string::npos &&
            line.find('!') != std::string::npos)
            lines += line.substr(line.find_first_not_of(' ')) + "\n";
    PanelFile file;
    std::string error;
    // Head() supplies the window and background the parser insists on; the bitmap itself is not
    // opened here. A line number in an error counts from that heading through the gathered lines,
    // not through the guide.
    ASSERT_TRUE(ParsePanelFile(Head() + lines, "release/README.md", file, error)) << error;
    // Without this, a guide whose lines no longer match the filter would leave the loop below with
    // nothing to check, and the test would pass.
    ASSERT_GE(file.windows[0].gauges.size(), 2u) << "the guide shows no panel lines:\n" << lines;
    for (const PanelGaugeLine& line : file.windows[0].gauges) {
        SCOPED_TRACE(line.name());
        std::string path = std::string(PANEL_SOURCE_DIR) + "/release/" + line.module + ".gau";
        // The module comes from the release folder, not from the build, so the guide is held
        // against the files it is handed out with. It is let go at the end of each round.
        std::unique_ptr<GaugeModule> module = LoadModuleAsIs(path, error);
        ASSERT_TRUE(module) << error;
        size_t index = 0;
        // The index found is not needed; what counts is that the name is listed, spelled with the
        // same capitals.
        EXPECT_TRUE(FindGaugeNamed(*module, line.gauge, index, error)) << error;
    }
}

}  // namespace
