// A gauge's life on the drawing host, in the order the host calls its routines:
//   ModuleStart, GaugeInstall(0), GaugeInitialize            (construction)
//   set variables, GaugeUpdate, GaugeGenerate(0), GaugeDraw  (each Show)
//   GaugeKill, ModuleStop                                    (destruction)
// Every routine is called through the panel's guard. After a fault (panel.fault()) the life calls
// nothing more of the module: Show returns the last picture drawn, and the end of the life lets go
// of the host's own side of the gauge without calling GaugeKill or ModuleStop.
#pragma once

#include <cstdint>
#include <map>

#include "drawing_panel.h"
#include "gauge_module.h"

class GaugeLife {
public:
    // `module` must have passed GaugeLayoutProblem(); both must outlive the life. The first
    // form lives the module's first gauge, the second the one `gauge` names (one of its Linkage's).
    GaugeLife(const GaugeModule& module, DrawingPanel& panel);
    GaugeLife(const GaugeModule& module, DrawingPanel& panel, const GaugeHeader& gauge);
    ~GaugeLife();
    GaugeLife(const GaugeLife&) = delete;
    GaugeLife& operator=(const GaugeLife&) = delete;

    // Sets the panel's variables to `values` (tokens not named keep their initial values), runs one
    // update-generate-draw round and returns what was drawn.
    const Picture& Show(const std::map<uint32_t, double>& values);

    bool faulted() const { return panel_.fault().has_value(); }

private:
    // Calls one of the gauge's routines under the guard, named "header routine GaugeInstall".
    void Call(const char* routine, const std::function<void()>& call);

    const GaugeModule& module_;
    DrawingPanel& panel_;
    const GaugeHeader& header_;
};
