// soak_lives MODULE LIVES [FAILURE_FILE]: LIVES full lives of a gauge module in one process, the
// way a host lives with it over many flights: load the file, install, initialise, update, generate,
// draw, kill, unload, again and again. The process must hold as much at the end as after the
// first hundred lives: the same memory, kernel handles, GDI objects and loaded modules.
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>

#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "gauge_module.h"
#include "soak_run.h"

namespace {

// The values of one life's frame: the altitude climbs, the units switch between feet and metres,
// the pressure setting and the temperature move, so that every callback sees values change.
std::map<uint32_t, double> LifeValues(long life) {
    return {{74, life * 7.25 - 500.0}, {335, life % 2 ? 2.0 : 0.0}, {342, 15000.0 + life % 3000}, {144, life * 3.5 - 1000.0}};
}

// One life; false, with the reason printed, when the module cannot be driven or faults.
bool Live(const std::string& path, long life) {
    GaugeModule module(path);
    if (!module.loaded()) {
        std::fprintf(stderr, "soak_lives: life %ld: %s\n", life, module.error().c_str());
        return false;
    }
    if (std::string problem = GaugeLayoutProblem(module); !problem.empty()) {
        std::fprintf(stderr, "soak_lives: life %ld: %s\n", life, problem.c_str());
        return false;
    }
    DrawingPanel panel(module);
    {
        GaugeLife gauge(module, panel);
        gauge.Show(LifeValues(life));
    }
    if (panel.fault()) {
        ReportModuleFault(panel.fault()->Describe());
        return false;
    }
    const Picture& picture = panel.picture();
    if (picture.width <= 0 || picture.height <= 0 || !panel.problems().empty()) {
        std::fprintf(stderr, "soak_lives: life %ld: nothing drawn%s%s\n", life, panel.problems().empty() ? "" : ": ",
                     panel.problems().empty() ? "" : panel.problems().front().c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    SoakArguments arguments;
    if (!ParseSoakArguments(argc, argv, false, arguments)) return 2;
    ReportFaultsTo(arguments.failure_file);
    const std::string path = ResolvedModule(arguments.module);
    LARGE_INTEGER frequency, start, stop;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    Footprint settled;
    for (long life = 1; life <= arguments.count; ++life) {
        SetCurrentInput("life " + std::to_string(life) + " of " + arguments.module);
        if (!Live(path, life)) return 1;
        // Unloaded means gone: a reference left behind would keep the module, and the next life
        // would find its records as the last one left them.
        if (GetModuleHandleA(path.c_str()) != nullptr) {
            std::fprintf(stderr, "soak_lives: life %ld: %s is still loaded after the life ended\n", life, path.c_str());
            return 1;
        }
        if (life == SettledAfter(arguments.count)) settled = MeasureFootprint();
    }
    Footprint end = MeasureFootprint();
    QueryPerformanceCounter(&stop);
    return ReportFootprints("soak_lives", arguments.module + ": " + std::to_string(arguments.count) + " lives",
                            SettledAfter(arguments.count), settled, end,
                            double(stop.QuadPart - start.QuadPart) / frequency.QuadPart, arguments.failure_file);
}
