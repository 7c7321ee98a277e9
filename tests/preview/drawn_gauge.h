// A real gauge module driven by the drawing host, for tests that look at what it draws.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing_life.h"
#include "drawing_panel.h"
#include "gauge_module.h"

class DrawnGauge {
public:
    // Loads the module built in this tree (e.g. "tarvik.gau") and installs and initialises it.
    explicit DrawnGauge(const char* file_name);

    // Empty when the gauge is running; otherwise why not.
    std::string problem() const;

    // The installed chain in link order.
    ElementHeader* element(size_t index) const { return panel_.elements().at(index).element; }
    const ElementState& state(size_t index) const { return panel_.elements().at(index); }

    // The whole gauge drawn with these variable values.
    Picture Show(const std::map<uint32_t, double>& values);
    // Only element `index` drawn, everything else left see-through.
    Picture ShowOnly(size_t index, const std::map<uint32_t, double>& values);

    HMODULE handle() const { return module_.handle(); }

private:
    GaugeModule module_;
    DrawingPanel panel_;
    std::unique_ptr<GaugeLife> life_;  // declared last: ends first
};

// The opaque pixel (alpha at least half) farthest from the centre of pixel `centre`: a needle's tip.
struct Tip {
    double degrees;   // screen angle from `centre`, clockwise from +x, in (-180, 180]
    double distance;  // pixels
    int x, y;
};
Tip FarthestOpaquePixel(const Picture& picture, PixelPair centre);

// How far apart two angles are, in [0, 180].
double AngleGap(double a, double b);
