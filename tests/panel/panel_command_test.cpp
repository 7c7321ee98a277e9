// gauge-panel run as its own process, as a person runs it: every gauge laid at its own size is,
// pixel for pixel, what gauge-preview draws for the same values over the same colour; a scaled
// gauge is gauge-preview's picture scaled; and each kind of failure its status and message.
#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "child_process.h"
#include "drawing_png.h"
#include "panel_folder.h"

namespace {

constexpr uint32_t kBackground = 0x505860;  // gauge-preview's --panel colour, as RRGGBB

ProgramRun RunPanel(const std::vector<std::string>& args) {
    return RunProgram(BinFolder() + "gauge-panel.exe", args);
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

Picture Load(const std::string& path) {
    Picture picture;
    std::string error;
    EXPECT_TRUE(LoadPicture(path, picture, error)) << error;
    return picture;
}

// gauge-preview's picture of `module` over the panel colour, with `sets` ("74=2500", ...).
Picture Preview(const PanelFolder& folder, const std::string& module, const std::vector<std::string>& sets) {
    std::vector<std::string> args = {module};
    for (const std::string& set : sets) args.insert(args.end(), {"--set", set});
    args.insert(args.end(), {"--panel", "505860", "-o", folder.File("preview.png")});
    ProgramRun run = RunProgram(BinFolder() + "gauge-preview.exe", args);
    EXPECT_EQ(run.status, 0u) << run.output;
    return Load(folder.File("preview.png"));
}

Picture Cut(const Picture& picture, int left, int top, int width, int height) {
    Picture cut(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) cut.at(x, y) = picture.at(left + x, top + y);
    return cut;
}

// The test's own bilinear resampling of an opaque picture: each target pixel's centre mapped into
// the source, the four source pixels about it weighted by distance. Independent of the host's.
Picture Bilinear(const Picture& source, int width, int height) {
    Picture out(width, height);
    double sx = double(source.width) / width, sy = double(source.height) / height;
    auto at = [&](int x, int y, int shift) {
        x = std::clamp(x, 0, source.width - 1);
        y = std::clamp(y, 0, source.height - 1);
        return double(source.at(x, y) >> shift & 0xFF);
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double fx = (x + 0.5) * sx - 0.5, fy = (y + 0.5) * sy - 0.5;
            int x0 = int(std::floor(fx)), y0 = int(std::floor(fy));
            double ax = fx - x0, ay = fy - y0;
            uint32_t pixel = 0xFF000000u;
            for (int shift : {0, 8, 16}) {
                double value = (at(x0, y0, shift) * (1 - ax) + at(x0 + 1, y0, shift) * ax) * (1 - ay) +
                               (at(x0, y0 + 1, shift) * (1 - ax) + at(x0 + 1, y0 + 1, shift) * ax) * ay;
                pixel |= uint32_t(std::lround(value)) << shift;
            }
            out.at(x, y) = pixel;
        }
    return out;
}

struct OnPanel {
    const char* module;
    const char* line;  // MODULE!GAUGE
    int x, y;
    std::vector<std::string> sets;  // the values gauge-preview is given: those the gauge reads
};

TEST(PanelCommand, EveryGaugeAtItsOwnSizeIsWhatGaugePreviewDrawsPixelForPixel) {
    PanelFolder folder;
    folder.WriteBackground("background.bmp", 1420, 460, kBackground);
    const OnPanel gauges[] = {
        {"tarvik.gau", "tarvik!Altimeter", 10, 20, {"74=2500", "335=2", "342=16216"}},
        {"morvel.gau", "morvel!morvel", 330, 10, {"144=11428.57"}},
        {"vsi.gau", "vsi!Vertical speed", 770, 30, {"96=2.5"}},
        {"starter.gau", "starter!Starter", 1090, 40, {"74=2500"}},
    };
    std::string text = "[Window00]\nfile=background.bmp\n";
    for (size_t i = 0; i < std::size(gauges); ++i)
        text += "gauge0" + std::to_string(i) + "=" + gauges[i].line + ", " + std::to_string(gauges[i].x) +
                ", " + std::to_string(gauges[i].y) + "\n";
    folder.Write("panel.cfg", text);
    ProgramRun run = RunPanel({folder.File("panel.cfg"), "--set", "74=2500", "--set", "335=2", "--set",
                               "342=16216", "--set", "144=11428.57", "--set", "96=2.5", "-o",
                               folder.File("panel.png")});
    ASSERT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("wrote " + folder.File("panel.png") + " (1420 x 460, 4 gauges)"), std::string::npos)
        << run.output;
    Picture panel = Load(folder.File("panel.png"));
    ASSERT_EQ(panel.width, 1420);
    for (const OnPanel& gauge : gauges) {
        SCOPED_TRACE(gauge.line);
        Picture alone = Preview(folder, gauge.module, gauge.sets);
        Picture placed = Cut(panel, gauge.x, gauge.y, alone.width, alone.height);
        int differ = 0;
        for (size_t i = 0; i < alone.pixels.size(); ++i) differ += alone.pixels[i] != placed.pixels[i];
        EXPECT_EQ(differ, 0) << "pixels differ from gauge-preview's picture";
    }
    // Around the gauges, the background as it is.
    EXPECT_EQ(panel.at(5, 5), 0xFF000000u | kBackground);
    EXPECT_EQ(panel.at(1415, 455), 0xFF000000u | kBackground);
}

// A scaled gauge against gauge-preview's picture scaled by the test's own bilinear filter. The host
// scales the gauge element by element (its face scaled once, its needles turned at the panel's size,
// each text box drawn and then scaled), the test the finished picture: the needles' outlines, turned
// once rather than turned and then resampled, come out a little sharper. So: on average within half
// a level in every channel, at most 1 % of the pixels more than 16 levels apart in any channel, and
// none more than 96.
TEST(PanelCommand, AScaledGaugeIsGaugePreviewsPictureScaledTheSameWay) {
    constexpr int kMostApart = 96;
    constexpr double kMostApartOnAverage = 0.5;
    constexpr int kNear = 16;
    constexpr double kFewestOff = 0.01;
    PanelFolder folder;
    folder.WriteBackground("background.bmp", 760, 420, kBackground);
    folder.Write("panel.cfg", "[Window00]\nfile=background.bmp\n"
                              "gauge00=morvel!morvel, 4, 6, 300\ngauge01=tarvik!Altimeter, 320, 2, 400, 410\n");
    ProgramRun run = RunPanel({folder.File("panel.cfg"), "--set", "74=1234", "--set", "335=2", "--set",
                               "144=7000", "-o", folder.File("panel.png")});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture panel = Load(folder.File("panel.png"));
    struct Scaled {
        const char* module;
        std::vector<std::string> sets;
        int x, y, width, height;
    } cases[] = {{"morvel.gau", {"144=7000"}, 4, 6, 300, 296},  // 420 * 300 / 425, rounded
                 {"tarvik.gau", {"74=1234", "335=2"}, 320, 2, 400, 410}};
    for (const Scaled& c : cases) {
        SCOPED_TRACE(c.module);
        Picture expected = Bilinear(Preview(folder, c.module, c.sets), c.width, c.height);
        Picture placed = Cut(panel, c.x, c.y, c.width, c.height);
        int worst = 0, off = 0;
        double total = 0;
        for (size_t i = 0; i < expected.pixels.size(); ++i) {
            int pixel_worst = 0;
            for (int shift : {0, 8, 16}) {
                int apart = std::abs(int(expected.pixels[i] >> shift & 0xFF) - int(placed.pixels[i] >> shift & 0xFF));
                pixel_worst = std::max(pixel_worst, apart);
                total += apart;
            }
            worst = std::max(worst, pixel_worst);
            off += pixel_worst > kNear;
        }
        EXPECT_LE(worst, kMostApart);
        EXPECT_LE(total / (expected.pixels.size() * 3), kMostApartOnAverage);
        EXPECT_LE(off, int(expected.pixels.size() * kFewestOff)) << off << " pixels more than " << kNear << " apart";
    }
}

// The test's own area average: each target pixel the mean of the source pixels it covers, weighted
// by how much of each it covers.
Picture AreaAverage(const Picture& source, int width, int height) {
    Picture out(width, height);
    double sx = double(source.width) / width, sy = double(source.height) / height;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            double sums[3] = {}, weights = 0;
            for (int v = int(y * sy); v < std::min(source.height, int(std::ceil((y + 1) * sy))); ++v)
                for (int u = int(x * sx); u < std::min(source.width, int(std::ceil((x + 1) * sx))); ++u) {
                    double w = (std::min((x + 1) * sx, u + 1.0) - std::max(x * sx, double(u))) *
                               (std::min((y + 1) * sy, v + 1.0) - std::max(y * sy, double(v)));
                    for (int c = 0; c < 3; ++c) sums[c] += w * (source.at(u, v) >> (8 * c) & 0xFF);
                    weights += w;
                }
            uint32_t pixel = 0xFF000000u;
            for (int c = 0; c < 3; ++c) pixel |= uint32_t(std::lround(sums[c] / weights)) << (8 * c);
            out.at(x, y) = pixel;
        }
    return out;
}

// Shrunk to a fifth, a gauge is drawn from all of its pixels, not from every fifth: against the
// area average of gauge-preview's picture, within 6 levels on average.
TEST(PanelCommand, AGaugeShrunkToAFifthIsDrawnFromAllItsPixels) {
    PanelFolder folder;
    folder.WriteBackground("background.bmp", 80, 80, kBackground);
    folder.Write("panel.cfg", "[Window00]\nfile=background.bmp\ngauge00=vsi!Vertical speed, 10, 10, 60\n");
    ProgramRun run = RunPanel({folder.File("panel.cfg"), "--set", "96=3", "-o", folder.File("panel.png")});
    ASSERT_EQ(run.status, 0u) << run.output;
    Picture expected = AreaAverage(Preview(folder, "vsi.gau", {"96=3"}), 60, 60);
    Picture placed = Cut(Load(folder.File("panel.png")), 10, 10, 60, 60);
    double total = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i)
        for (int shift : {0, 8, 16})
            total += std::abs(int(expected.pixels[i] >> shift & 0xFF) - int(placed.pixels[i] >> shift & 0xFF));
    EXPECT_LE(total / (expected.pixels.size() * 3), 6.0);
}

struct Failure {
    const char* name;
    std::string panel;             // the panel file's text
    std::vector<std::string> args;  // after the panel file
    DWORD status;
    const char* says;              // a part of what it prints
    bool writes;                   // whether the picture is written all the same
};

class PanelCommandFailures : public testing::TestWithParam<Failure> {};

TEST_P(PanelCommandFailures, SayWhyWithTheirStatus) {
    PanelFolder folder;
    folder.WriteBackground("background.bmp", 700, 320, kBackground);
    folder.CopyModule("tarvik.gau", "tarvik.gau");
    folder.CopyModule("fault-fixtures\\late_fault.gau", "late_fault.gau");
    folder.Write("broken.gau", "not a library\n");
    folder.Write("panel.cfg", GetParam().panel);
    std::vector<std::string> args = {folder.File("panel.cfg")};
    args.insert(args.end(), {"-o", folder.File("out.png")});
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    ProgramRun run = RunPanel(args);
    EXPECT_EQ(run.status, GetParam().status) << run.output;
    EXPECT_NE(run.output.find(GetParam().says), std::string::npos) << run.output;
    EXPECT_EQ(Exists(folder.File("out.png")), GetParam().writes);
}

const char kTwoGauges[] = "[Window00]\nfile=background.bmp\ngauge00=tarvik!Altimeter, 0, 0\n"
                          "gauge01=late_fault!Late fault, 340, 0\n";

INSTANTIATE_TEST_SUITE_P(
    Table, PanelCommandFailures,
    testing::Values(
        Failure{"PanelFileWrong", "[Window00]\nfile=background.bmp\ngauge00=tarvik!Altimeter, 0\n", {}, 2,
                "panel.cfg:3: 'tarvik!Altimeter, 0' is not MODULE!GAUGE, X, Y[, WIDTH[, HEIGHT]]", false},
        Failure{"NotAModule", "[Window00]\nfile=background.bmp\ngauge00=broken!Broken, 0, 0\n", {}, 1,
                "panel.cfg:3: ", false},
        Failure{"UnknownToken", kTwoGauges, {"--set", "999=1"}, 2, "unknown host variable token 999", false},
        Failure{"ValueDoesNotParse", kTwoGauges, {"--set", "74=12abc"}, 2, "--set 74=12abc: ", false},
        Failure{"FpsWithoutScenario", kTwoGauges, {"--fps", "5"}, 2,
                "--fps is the frame rate of an animation: give --scenario too", false},
        Failure{"OptionWithoutItsValue", kTwoGauges, {"--gauges"}, 2, "--gauges needs a value", false},
        Failure{"AGaugeFaults", kTwoGauges, {"--set", "74=2000"}, 3,
                "late_fault!Late fault (", true}),
    [](const testing::TestParamInfo<Failure>& info) { return info.param.name; });

TEST(PanelCommand, AScenarioIsAnAnimationWhoseFirstFrameIsThePanelAtItsStart) {
    PanelFolder folder;
    folder.WriteBackground("background.bmp", 330, 320, kBackground);
    folder.Write("panel.cfg", "[Window00]\nfile=background.bmp\ngauge00=tarvik!Altimeter, 10, 6\n");
    folder.Write("climb.txt", "0 335=2 74=100\n2 74=900\n");
    ProgramRun run = RunPanel({folder.File("panel.cfg"), "--scenario", folder.File("climb.txt"), "--fps", "5",
                               "-o", folder.File("climb.png")});
    ASSERT_EQ(run.status, 0u) << run.output;
    EXPECT_NE(run.output.find("(330 x 320, 11 frames at 5 per second, 2 s)"), std::string::npos) << run.output;
    ProgramRun still = RunPanel({folder.File("panel.cfg"), "--set", "335=2", "--set", "74=100", "-o",
                                 folder.File("still.png")});
    ASSERT_EQ(still.status, 0u) << still.output;
    EXPECT_TRUE(Load(folder.File("climb.png")).pixels == Load(folder.File("still.png")).pixels);
}

}  // namespace
