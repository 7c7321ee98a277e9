// workbench_latency.exe: how long the workbench takes from a changed value to the new picture on
// the screen, for both gauges at zoom 1 and 4, and how long it takes to pick up a rebuild. Prints
// Markdown for BENCHMARKS.md; bench/run.sh runs it on a virtual display.
//
// It starts gauge-workbench as a user would and changes a value through the variable's own box,
// the way a slider's move or a typed character does, then asks the window for the frame. The
// workbench times each frame itself: from the moment the control's message comes in to after the
// paint and GdiFlush, split into its parts (workbench_ids.h, kQueryLatency). The round trip as this
// program sees it, two messages across processes included, is given beside it.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <cstdio>
#include <string>
#include <vector>

#include "drawing_life.h"
#include "drawing_panel.h"
#include "gauge_module.h"
#include "wall_clock.h"
#include "workbench_driver.h"
#include "workbench_ids.h"

namespace {

// Changes made before recording starts, in each case's own freshly started workbench.
constexpr int kWarmUp = 20;

// One table row: the module to open, the zoom, the token whose box is typed into, and options that
// go after --zoom on the command line.
struct Case {
    const char* gauge;
    const char* module;
    int zoom;
    uint32_t token;
    std::vector<std::string> values;  // typed in turn: every one moves the needles
    std::vector<std::string> extra;   // more options
};

// Milliseconds, one entry per recorded change; the same index in each list belongs to the same
// change.
struct Timings {
    std::vector<double> whole, before, gauge, reference, backdrop, lists, paint, round_trip;
};

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper of the
// two middle values: entry 100 of 200. An empty list gives 0.
double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
// With 200 values and 0.9 this is sorted entry 180. The min keeps a fraction of 1 from indexing
// past the end.
double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

// Starts a workbench for this case alone and appends one entry to each list per recorded change.
// On false, error says why and the caller should drop the timings.
bool Measure(const Case& c, int changes, Timings& timings, std::string& error) {
    std::vector<std::string> args = {BinFolder() + "..\\modules\\" + c.module, "--zoom",
                                     std::to_string(c.zoom)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Workbench workbench(args);
    if (!workbench.started()) {
        error = workbench.start_problem();
        return false;
    }
    HWND box = workbench.row(c.token, kRowBox);
    if (!box) {
        error = "no row for token " + std::to_string(c.token);
        return false;
    }
    // The index runs on through the warm-up: with eight values, the first recorded change is
    // number 20 and types values[4]. Neighbouring values must differ, the last and first included,
    // or a step would change nothing.
    for (int i = 0; i < kWarmUp + changes; ++i) {
        const std::string& value = c.values[size_t(i) % c.values.size()];
        double start = WallSeconds();
        // SendMessage returns only when the other process has handled the message, and Windows
        // carries the WM_SETTEXT string across, so a local pointer will do.
        SendMessageA(box, WM_SETTEXT, 0, LPARAM(value.c_str()));  // one change, as one keystroke
        workbench.frames();                                       // its frame painted
        // Read before the latency queries below, so that their messages aren't part of the round
        // trip.
        double round_trip = WallSeconds() - start;
        if (i < kWarmUp) continue;
        // The reply is a whole number of microseconds: 12345 becomes 12.345 ms.
        auto part = [&](int which) {
            return double(SendMessageW(workbench.window(), kQueryLatency, WPARAM(which), 0)) / 1000.0;
        };
        // The numbers select the part as the workbench counts them, which is not the order of the
        // fields: 6 is the time before the frame starts.
        timings.whole.push_back(part(0));
        timings.before.push_back(part(6));
        timings.gauge.push_back(part(1));
        timings.reference.push_back(part(2));
        timings.backdrop.push_back(part(3));
        timings.lists.push_back(part(4));
        timings.paint.push_back(part(5));
        timings.round_trip.push_back(round_trip * 1000.0);
    }
    return true;
}

// From a build's file written to its first frame on the screen.
bool MeasureReload(int times, std::vector<double>& seconds, std::string& error) {
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string module = std::string(temp) + "workbench-latency-" + std::to_string(GetCurrentProcessId()) + ".gau";
    // Two different gauges, so that each overwrite really changes the file.
    std::string builds[] = {BinFolder() + "..\\modules\\tarvik.gau", BinFolder() + "..\\modules\\morvel.gau"};
    // The workbench starts on builds[0]; the loop counts from 1 and so writes builds[1] first.
    CopyFileA(builds[0].c_str(), module.c_str(), FALSE);
    {
        // Lives only in this inner block, so the workbench object is destroyed before the module
        // file is deleted.
        Workbench workbench({module});
        if (!workbench.started()) {
            error = workbench.start_problem();
            return false;
        }
        for (int i = 1; i <= times; ++i) {
            // Both counts are read before the file is written; read afterwards, they might already
            // include the reload, and the wait would look for another.
            int loads = workbench.loads(), frames = workbench.frames();
            double start = WallSeconds();
            CopyFileA(builds[i % 2].c_str(), module.c_str(), FALSE);
            // A higher load count alone could stop the clock before the new picture is painted,
            // and a higher frame count alone could come from the old module.
            bool reloaded = WaitUntil([&] { return workbench.loads() > loads && workbench.frames() > frames; },
                                      10000);
            if (!reloaded) {
                error = "the workbench did not reload";
                return false;
            }
            // In seconds, unlike the other timings, and with the file copy included; main
            // multiplies by 1000 when printing.
            seconds.push_back(WallSeconds() - start);
        }
    }
    DeleteFileA(module.c_str());
    return true;
}

// The gauge frame on the drawing host in this process, split by what is drawn: nothing (the
// canvas made and read back, every callback still called), then the face, the needles or the
// readouts alone, each less what drawing nothing takes; and the callbacks alone, called again.
struct FrameSplit {
    std::string gauge;
    double whole = 0;
    // The names are string literals, so the pointers stay valid when a split is copied or
    // returned.
    std::vector<std::pair<const char*, double>> parts;
};

// Measures one gauge in this process, prints its table row and returns the same figures for the
// summary. The row goes out during the call, so the table's heading must already be printed.
FrameSplit SplitGaugeFrame(const char* gauge, const char* file, uint32_t token,
                           const std::vector<std::string>& values, int frames) {
    GaugeModule module(BinFolder() + "..\\modules\\" + file);
    DrawingPanel panel(module);
    GaugeLife life(module, panel);
    // Belongs to no panel, so a set holding only its address matches none of the elements, yet
    // isn't empty and so gets past the early return in median_ms.
    const ElementHeader nothing{};
    // An element of any other kind goes in none of these sets, but still counts in the whole
    // frame.
    std::set<const ElementHeader*> face, needles, readouts;
    for (const ElementState& state : panel.elements()) {
        if (state.element->kind == kStaticImage) face.insert(state.element);
        if (state.element->kind == kNeedle) needles.insert(state.element);
        if (state.element->kind == kString) readouts.insert(state.element);
    }
    // Median time of a frame limited to the given elements, or of the callbacks alone, where the
    // set is left empty. Without that flag an empty set gives 0 at once.
    auto median_ms = [&](const std::set<const ElementHeader*>& only, bool callbacks_alone) {
        if (only.empty() && !callbacks_alone) return 0.0;
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            // Made before the clock starts, so parsing the text and building the map aren't timed.
            std::map<uint32_t, double> set = {{token, std::atof(values[size_t(i) % values.size()].c_str())},
                                              {335, 2}};
            panel.draw_only = only;
            double start = WallSeconds();
            if (callbacks_alone) {
                panel.variables = set;
                panel.CallbackResultsUnder(kControlWord53Bit);
            } else {
                life.Show(set);
            }
            times.push_back((WallSeconds() - start) * 1000);
        }
        // Lifts the limit, so that it doesn't outlast this measurement.
        panel.draw_only.clear();
        return Median(times);
    };
    std::set<const ElementHeader*> all;
    for (const ElementState& state : panel.elements()) all.insert(state.element);
    double whole = median_ms(all, false), none = median_ms({&nothing}, false);
    double callbacks = median_ms({}, true);
    // Drawing nothing still calls the callbacks, so their time is taken off to leave the canvas:
    // 0.30 ms less 0.02 ms, say, leaves 0.28.
    FrameSplit split = {gauge, whole, {{"the callbacks", callbacks}, {"making the canvas and reading it back", none - callbacks}}};
    // Takes the empty frame off the group's own frame. As a difference of two medians, a very
    // cheap group can come out slightly negative. A group without elements prints "none" and adds
    // no part, so it can't be named the largest.
    auto part = [&](const char* what, const std::set<const ElementHeader*>& only) {
        if (only.empty()) return std::string("none");
        double ms = median_ms(only, false) - none;
        split.parts.emplace_back(what, ms);
        char text[16];
        std::snprintf(text, sizeof text, "%.2f", ms);
        return std::string(text);
    };
    std::string face_ms = part("drawing the face", face), needles_ms = part("turning the needles", needles);
    std::string readouts_ms = part("drawing the readouts", readouts);
    std::printf("| %s | %.2f | %.3f | %.2f | %s | %s | %s |\n", gauge, whole, callbacks,
                none - callbacks, face_ms.c_str(), needles_ms.c_str(), readouts_ms.c_str());
    return split;
}

}  // namespace

int main(int argc, char** argv) {
    int changes = 200;
    // Stops one short of the end, so an option always has a value after it. Text that isn't a
    // number reads as 0 and is raised to 1, which keeps the sample lists from being empty.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--changes") changes = std::max(1, std::atoi(argv[i + 1]));

    const std::vector<std::string> altitudes = {"0", "1234", "2500", "4321", "6000", "7777", "9050", "11111"};
    const std::vector<std::string> temperatures = {"0", "3000", "6500", "9000", "12500", "16000", "19500", "22000"};
    // The last case repeats the first with another control word and the same values, so the two
    // rows can be compared directly.
    const Case cases[] = {
        {"altimeter (tarvik.gau)", "tarvik.gau", 1, 74, altitudes, {"--set", "335=2"}},
        {"altimeter (tarvik.gau)", "tarvik.gau", 4, 74, altitudes, {"--set", "335=2"}},
        {"temperature (morvel.gau)", "morvel.gau", 1, 144, temperatures, {}},
        {"temperature (morvel.gau)", "morvel.gau", 4, 144, temperatures, {}},
        {"altimeter, x87 word 0x037F", "tarvik.gau", 1, 74, altitudes,
         {"--set", "335=2", "--control-word", "0x037F"}},
    };

    std::printf("A value changed through its box, %d times per row after %d to warm up; milliseconds, "
                "median (90th percentile).\n\n", changes, kWarmUp);
    std::printf("| gauge | zoom | change to screen | until its frame starts | gauge frame | "
                "callbacks again under 0x027F | backdrop and enlarging | report lists | "
                "paint and GdiFlush | round trip from another program |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|---:|---:|---:|\n");
    // Kept until every case has run, because a sentence printed between rows would break the
    // Markdown table.
    struct Finding {
        std::string what;
        double whole, p90;
        std::vector<std::pair<const char*, double>> parts;
    };
    std::vector<Finding> findings;
    for (const Case& c : cases) {
        Timings t;
        std::string error;
        if (!Measure(c, changes, t, error)) {
            std::fprintf(stderr, "workbench_latency: %s at zoom %d: %s\n", c.gauge, c.zoom, error.c_str());
            return 1;
        }
        auto cell = [](const std::vector<double>& values) {
            char text[48];
            std::snprintf(text, sizeof text, "%.2f (%.2f)", Median(values), Percentile(values, 0.9));
            return std::string(text);
        };
        std::printf("| %s | %d | **%s** | %s | %s | %s | %s | %s | %s | %s |\n", c.gauge, c.zoom,
                    cell(t.whole).c_str(), cell(t.before).c_str(), cell(t.gauge).c_str(),
                    cell(t.reference).c_str(),
                    cell(t.backdrop).c_str(), cell(t.lists).c_str(), cell(t.paint).c_str(),
                    cell(t.round_trip).c_str());
        // Output to a file or pipe is buffered, so without this a finished row might not appear
        // until much later.
        std::fflush(stdout);
        // The callbacks' second run and the round trip are left out of the parts. Each part is a
        // median of its own, so together they needn't add up to the whole.
        findings.push_back({std::string(c.gauge) + " at zoom " + std::to_string(c.zoom), Median(t.whole),
                            Percentile(t.whole, 0.9),
                            {{"the gauge frame on the drawing host", Median(t.gauge)},
                             {"the backdrop and the enlarging", Median(t.backdrop)},
                             {"the paint", Median(t.paint)},
                             {"the control's handling and the wait for the paint", Median(t.before)},
                             {"the report lists", Median(t.lists)}}});
    }
    // The goal: a frame within 16 ms, so that a scenario plays at 60 frames per second.
    constexpr double kGoal = 16.0;
    std::printf("\nGoal: under %.0f ms from the change to the screen, so that a scenario plays at 60 frames "
                "per second.\n\n", kGoal);
    for (const Finding& f : findings) {
        auto largest = std::max_element(f.parts.begin(), f.parts.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
        // The 90th percentile decides first: 18 ms with a median of 12 reads "meets it at the
        // median only". Exactly 16 ms doesn't meet the goal.
        std::printf("- %s: %s, %.1f ms at the median and %.1f ms at the 90th percentile; the largest part is "
                    "%s (%.1f ms).\n",
                    f.what.c_str(), f.p90 < kGoal ? "meets it" : f.whole < kGoal ? "meets it at the median only" : "misses it",
                    f.whole, f.p90, largest->first, largest->second);
    }

    std::printf("\nThe gauge frame split, on the drawing host in the benchmark's own process, %d frames "
                "each; milliseconds, median.\n\n", changes);
    std::printf("| gauge | whole frame | callbacks | canvas made and read back | face | needles | "
                "readouts |\n|---|---:|---:|---:|---:|---:|---:|\n");
    // A braced list is evaluated in order, so the altimeter's row is printed before the
    // temperature gauge's.
    std::vector<FrameSplit> splits = {
        SplitGaugeFrame("altimeter (tarvik.gau)", "tarvik.gau", 74, altitudes, changes),
        SplitGaugeFrame("temperature (morvel.gau)", "morvel.gau", 144, temperatures, changes)};
    std::printf("\n");
    for (const FrameSplit& split : splits) {
        // Every split holds at least the callbacks and the canvas, so there is always a largest
        // part to read.
        auto largest = std::max_element(split.parts.begin(), split.parts.end(),
                                        [](const auto& a, const auto& b) { return a.second < b.second; });
        std::printf("- %s: of its gauge frame (%.1f ms), %s takes the most, %.1f ms.\n", split.gauge.c_str(),
                    split.whole, largest->first, largest->second);
    }

    std::vector<double> reloads;
    std::string error;
    // Success means six entries, so the maximum below is never taken of an empty list; the median
    // is the fourth smallest.
    if (!MeasureReload(6, reloads, error)) {
        std::fprintf(stderr, "workbench_latency: rebuild: %s\n", error.c_str());
        return 1;
    }
    std::printf("\nA rebuild (the module file written over, tarvik and morvel in turn, %zu times) to "
                "its first frame: median %.0f ms, slowest %.0f ms.\n",
                reloads.size(), Median(reloads) * 1000, *std::max_element(reloads.begin(), reloads.end()) * 1000);
    return 0;
}
