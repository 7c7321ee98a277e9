// soak_frames MODULE FRAMES SEED [FAILURE_FILE]: one life of a gauge module on the drawing host
// (the one gauge-preview draws with), FRAMES frames long, each frame with every variable the gauge
// uses set to a value drawn at random: values in and beyond the gauge's range, NaN, infinities,
// the largest and the subnormal doubles, and any bit pattern at all. No frame may fault, and the
// process must hold no more memory or GDI objects at the end than after the first hundred frames.
// A fault writes the frame's values, as a gauge-preview command line, to FAILURE_FILE.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "gauge_module.h"
#include "random_values.h"
#include "soak_run.h"

int main(int argc, char** argv) {
    SoakArguments arguments;
    if (!ParseSoakArguments(argc, argv, true, arguments)) return 2;
    ReportFaultsTo(arguments.failure_file);
    GaugeModule module(ResolvedModule(arguments.module));
    if (!module.loaded()) {
        std::fprintf(stderr, "soak_frames: %s\n", module.error().c_str());
        return 1;
    }
    if (std::string problem = GaugeLayoutProblem(module); !problem.empty()) {
        std::fprintf(stderr, "soak_frames: %s\n", problem.c_str());
        return 1;
    }
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    DrawingPanel panel(module);
    Footprint settled;
    {
        GaugeLife gauge(module, panel);
        const std::set<uint32_t> tokens = panel.tokens_used();
        RandomValues random(arguments.seed);
        for (long frame = 1; frame <= arguments.count; ++frame) {
            std::map<uint32_t, double> values;
            for (uint32_t token : tokens) values[token] = random.Next();
            SetCurrentInput(DescribeFrame(arguments.module, frame, values));
            const Picture& picture = gauge.Show(values);
            if (panel.fault()) return ReportModuleFault(panel.fault()->Describe());
            if (picture.width <= 0 || picture.height <= 0) {
                std::fprintf(stderr, "soak_frames: nothing drawn in %s\n", DescribeFrame(arguments.module, frame, values).c_str());
                return 1;
            }
            if (frame == SettledAfter(arguments.count)) settled = MeasureFootprint();
        }
    }
    Footprint end = MeasureFootprint();
    QueryPerformanceCounter(&stop);
    return ReportFootprints("soak_frames",
                            arguments.module + ": " + std::to_string(arguments.count) + " frames from seed " + std::to_string(arguments.seed),
                            SettledAfter(arguments.count), settled, end, double(stop.QuadPart - start.QuadPart) / frequency.QuadPart, arguments.failure_file);
}
