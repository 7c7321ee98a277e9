// panel_frames.exe: how long the drawing host takes to draw a frame of each gauge alone at its own
// size and of whole panels, as the workbench and gauge-panel draw them (Panel::Draw: every gauge
// updated, generated and drawn, every window composed). Prints Markdown for BENCHMARKS.md;
// bench/run.sh runs it.
//
// Each case is opened once, drawn 20 frames to warm up, then timed over 300 frames whose values
// move every needle (the altitude, the temperature and the vertical speed change each frame), on
// one core at high priority.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "drawing_bitmap.h"
#include "gauge_module.h"
#include "panel.h"
#include "wall_clock.h"

namespace {

// Frames 0 to 19 are drawn untimed; the timed ones carry on from frame 20, so the values don't
// jump back to the start when timing begins.
constexpr int kWarmUp = 20;
constexpr int kFrames = 300;
constexpr double kGaugeGoalMs = 0.5;
// At 60 frames a second, a quarter of a core comes to 0.25 * 1000 / 60, about 4.17 ms a frame.
constexpr double kPanelShareGoal = 0.25;  // of one core, at 60 frames a second
constexpr int kFramesPerSecond = 60;

// Keeps the trailing separator, so callers append a name directly. A path with no separator gives
// an empty string, because npos + 1 wraps to 0.
std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of("\\/") + 1); }

std::string Self() {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    return path;
}

// The values of frame i: every needle moves from frame to frame.
std::map<uint32_t, double> ValuesOf(int i) {
    // The keys are variable tokens. Over the 320 frames drawn, 74 climbs from 100 to 11903 and 96
    // from -9 to about 10.1, while 144 is a sawtooth that reaches 19800 and drops to 0 every
    // hundred frames. 335 stays at 2.
    return {{74, 100.0 + 37.0 * i}, {335, 2}, {342, 16000.0 + i}, {144, 200.0 * (i % 100)}, {96, -9.0 + 0.06 * i}};
}

struct Timing {
    double median = 0, p90 = 0;
};

// Needs a panel that is already open. The warm-up and the timed frames run on the same panel, so
// what the first draws cost stays out of the samples.
Timing Time(Panel& panel) {
    for (int i = 0; i < kWarmUp; ++i) panel.Draw(ValuesOf(i));
    std::vector<double> ms;
    for (int i = 0; i < kFrames; ++i) {
        // Built before the clock starts, so that the map's allocations aren't counted as drawing.
        std::map<uint32_t, double> values = ValuesOf(kWarmUp + i);
        double start = WallSeconds();
        panel.Draw(values);
        ms.push_back((WallSeconds() - start) * 1000);
    }
    std::sort(ms.begin(), ms.end());
    // With 300 samples these are the sorted entries 150 and 270, taken as they are, without
    // interpolation.
    return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

void WriteFlatBitmap(const std::string& path, int width, int height) {
    std::string error;
    SaveBitmapFile(Picture(width, height, 0xFF505860u), path, error);
}

void WriteText(const std::string& path, const std::string& text) {
    HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD wrote;
    WriteFile(handle, text.data(), DWORD(text.size()), &wrote, nullptr);
    CloseHandle(handle);
}

// One generated panel. Each line reads module!gauge, x, y and, where the gauge is scaled, a width:
// "morvel!morvel, 10, 10, 400" draws it 400 pixels wide.
struct PanelCase {
    std::string name;
    int width, height;
    std::vector<std::string> lines;  // gaugeNN= values
};

}  // namespace

int main() {
    // Mask 1 keeps this thread on the first processor, so it can't migrate between cores in the
    // middle of a run.
    SetThreadAffinityMask(GetCurrentThread(), 1);
    SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
    // Paths start from the program's own folder, so the current directory doesn't matter.
    std::string bin = Folder(Self());
    std::string modules = bin + "..\\modules\\";

    std::printf("Each gauge alone at its own size (a panel of one, nothing beneath it), %d frames after %d to "
                "warm up; milliseconds.\n\n", kFrames, kWarmUp);
    std::printf("| gauge | size | median | 90th percentile | goal: at most %.1f ms |\n|---|---|---:|---:|---|\n",
                kGaugeGoalMs);
    const std::pair<const char*, const char*> alone[] = {
        {"altimeter", "tarvik.gau"}, {"temperature gauge", "morvel.gau"},
        {"vertical speed (example)", "vsi.gau"}, {"starter (example)", "starter.gau"}};
    for (const auto& [name, file] : alone) {
        Panel panel;
        std::string error;
        if (!panel.OpenOne(modules + file, 0, LoadModuleAsIs, error)) {
            std::fprintf(stderr, "panel_frames: %s\n", error.c_str());
            return 1;
        }
        Timing t = Time(panel);
        const Picture& picture = panel.windows()[0].picture;
        // The 90th percentile is judged first and the median only if that fails: 0.62 ms with a
        // median of 0.41 prints "met at the median".
        std::printf("| %s (%s) | %d x %d | %.3f | %.3f | %s |\n", name, file, picture.width, picture.height, t.median,
                    t.p90, t.p90 <= kGaugeGoalMs ? "met" : t.median <= kGaugeGoalMs ? "met at the median" : "**missed**");
    }

    // Panels in a folder of their own, the modules copied in under other names for the eight.
    char temp[MAX_PATH];
    // GetTempPathA returns a path that ends in a backslash, so the folder name is appended
    // directly. The process id keeps runs at the same time apart.
    GetTempPathA(MAX_PATH, temp);
    std::string folder = std::string(temp) + "panel-frames-" + std::to_string(GetCurrentProcessId()) + "\\";
    CreateDirectoryA(folder.c_str(), nullptr);
    // Every file put in the folder must be listed here: RemoveDirectoryA removes only an empty
    // folder.
    std::vector<std::string> made;
    // Writes tarvik.gau and tarvik2.gau, and so on for the others. Only the case of eight names
    // the copies ending in 2.
    for (const char* file : {"tarvik", "morvel", "vsi", "starter"})
        for (const char* copy : {"", "2"}) {
            std::string to = folder + file + copy + ".gau";
            CopyFileA((modules + file + ".gau").c_str(), to.c_str(), FALSE);
            made.push_back(to);
        }
    const std::vector<PanelCase> cases = {
        {"1: the altimeter", 330, 330, {"tarvik!Altimeter, 10, 10"}},
        {"2: the altimeter and the temperature gauge", 780, 440, {"tarvik!Altimeter, 10, 10", "morvel!morvel, 330, 10"}},
        {"4: every gauge this tree builds, at its own size", 1460, 440,
         {"tarvik!Altimeter, 10, 10", "morvel!morvel, 330, 10", "vsi!Vertical speed, 770, 10", "starter!Starter, 1080, 10"}},
        {"8: each of the four twice (copies of the modules under other names)", 1460, 880,
         {"tarvik!Altimeter, 10, 10", "morvel!morvel, 330, 10", "vsi!Vertical speed, 770, 10", "starter!Starter, 1080, 10",
          "tarvik2!Altimeter, 10, 450", "morvel2!morvel, 330, 450", "vsi2!Vertical speed, 770, 450",
          "starter2!Starter, 1080, 450"}},
        {"1 scaled: the temperature gauge drawn at 400 of its 425 pixels' width", 420, 420, {"morvel!morvel, 10, 10, 400"}},
    };
    std::printf("\nPanels: every gauge updated, generated and drawn and the window composed, each frame; "
                "%d frames after %d to warm up; milliseconds. *Share of a core* is the median frame at %d frames "
                "a second.\n\n", kFrames, kWarmUp, kFramesPerSecond);
    std::printf("| panel | window | gauges | median | 90th percentile | per gauge (median) | share of a core at %d Hz |\n"
                "|---|---|---:|---:|---:|---:|---:|\n", kFramesPerSecond);
    // Opens one configuration, times it and prints its row; false means the panel didn't open. The
    // panel is local, so it is destroyed before main deletes the files it was opened from. The
    // share is the median times 60 frames, over 1000 ms, as a percentage: 2.5 ms gives 15 %.
    auto report = [&](const std::string& name, const std::string& cfg) -> bool {
        Panel panel;
        std::string error;
        if (!panel.Open(cfg, {}, LoadModuleAsIs, error)) {
            std::fprintf(stderr, "panel_frames: %s\n", error.c_str());
            return false;
        }
        Timing t = Time(panel);
        const Picture& window = panel.windows()[0].picture;
        size_t gauges = panel.gauges().size();
        std::printf("| %s | %d x %d | %zu | %.3f | %.3f | %.3f | %.1f %% |\n", name.c_str(), window.width,
                    window.height, gauges, t.median, t.p90, t.median / double(gauges),
                    t.median * kFramesPerSecond / 10.0);
        return true;
    };
    bool ok = true;
    // Stops at the first case that fails, but falls through to the cleanup rather than returning
    // here.
    for (size_t i = 0; i < cases.size() && ok; ++i) {
        const PanelCase& c = cases[i];
        std::string background = "background" + std::to_string(i) + ".bmp", cfg = folder + "panel" + std::to_string(i) + ".cfg";
        // The configuration text gives no window size, so the case's width and height enter only
        // through this bitmap.
        WriteFlatBitmap(folder + background, c.width, c.height);
        std::string text = "[Window00]\nfile=" + background + "\n";
        // Keys start at gauge10, so eight gauges give gauge10 to gauge17, all with two digits.
        for (size_t g = 0; g < c.lines.size(); ++g) text += "gauge" + std::to_string(10 + g) + "=" + c.lines[g] + "\n";
        WriteText(cfg, text);
        made.push_back(folder + background);
        made.push_back(cfg);
        ok = report(c.name, cfg);
    }
    // Opened where it lies and never added to the list of made files, so the cleanup leaves it
    // alone.
    std::string shipped = bin + "..\\..\\..\\panels\\demo\\panel.cfg";
    double shipped_median = 0;
    if (ok) {
        Panel panel;
        std::string error;
        ok = panel.Open(shipped, {}, LoadModuleAsIs, error);
        if (!ok) std::fprintf(stderr, "panel_frames: %s\n", error.c_str());
        else {
            Timing t = Time(panel);
            shipped_median = t.median;
            const Picture& window = panel.windows()[0].picture;
            std::printf("| **the shipped panel**, `panels/demo/panel.cfg` (the temperature gauge scaled) | %d x %d | %zu | "
                        "%.3f | %.3f | %.3f | %.1f %% |\n", window.width, window.height, panel.gauges().size(), t.median,
                        t.p90, t.median / double(panel.gauges().size()), t.median * kFramesPerSecond / 10.0);
        }
    }
    // Runs after a failure too, which is why the failing exit comes only after it.
    for (const std::string& file : made) DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
    if (!ok) return 1;
    // As a fraction of one core: a median of 3 ms gives 3 * 60 / 1000 = 0.18, printed as 18.0 %.
    double share = shipped_median * kFramesPerSecond / 1000.0;
    std::printf("\nGoal: the shipped panel at %d Hz takes at most a quarter of one core: %s, %.1f %% "
                "(%.2f ms a frame against the %.2f ms a quarter of a core allows).\n",
                kFramesPerSecond, share <= kPanelShareGoal ? "met" : "**missed**", share * 100, shipped_median,
                kPanelShareGoal * 1000.0 / kFramesPerSecond);
    return 0;
}
