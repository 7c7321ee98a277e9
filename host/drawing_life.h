// A gauge's life on the drawing host, in the order the host calls its routines:
//   ModuleStart, GaugeInstall(0), GaugeInitialize            (construction)
//   set variables, GaugeUpdate, GaugeGenerate(0), GaugeDraw  (each Show)
//   GaugeKill, ModuleStop                                    (destruction)
#pragma once

#include <cstdint>
#include <map>

#include "drawing_panel.h"
#include "gauge_module.h"

class GaugeLife {
public:
    // `module` must have passed GaugeLayoutProblem(); both must outlive the life.
    GaugeLife(const GaugeModule& module, DrawingPanel& panel);
    ~GaugeLife();
    GaugeLife(const GaugeLife&) = delete;
    GaugeLife& operator=(const GaugeLife&) = delete;

    // Sets the panel's variables to `values` (tokens not named keep their initial values), runs one
    // update-generate-draw round and returns what was drawn.
    const Picture& Show(const std::map<uint32_t, double>& values);

private:
    const GaugeModule& module_;
    DrawingPanel& panel_;
    GaugeHeader& header_;
};
