/*
 * Joins a loaded module, its panel and a running life into one object that yields pictures, and
 * measures those pictures. The life starts only if the layout check passes, so problem() must come
 * back empty before Show or ShowOnly.
 */
#include "drawn_gauge.h"

#include <cmath>

#include "drawing_layout_check.h"

DrawnGauge::DrawnGauge(const char* file_name)
    : module_(ModulePath(file_name)), panel_(module_) {
    if (GaugeLayoutProblem(module_).empty()) life_ = std::make_unique<GaugeLife>(module_, panel_);
}

std::string DrawnGauge::problem() const {
    if (std::string problem = GaugeLayoutProblem(module_); !problem.empty()) return problem;
    std::string all;
    for (const std::string& problem : panel_.problems()) all += problem + "; ";
    return all;
}

Picture DrawnGauge::Show(const std::map<uint32_t, double>& values) {
    panel_.draw_only.clear();
    return life_->Show(values);
}

Picture DrawnGauge::ShowOnly(size_t index, const std::map<uint32_t, double>& values) {
    panel_.draw_only = {element(index)};
    Picture picture = life_->Show(values);
    panel_.draw_only.clear();
    return picture;
}

Tip FarthestOpaquePixel(const Picture& picture, PixelPair centre) {
    // Distance -1 lets even the centre pixel count; if nothing is opaque, it stays -1. Ties keep
    // the first pixel in row order.
    Tip tip = {0, -1, -1, -1};
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            if (picture.argb(x, y).a < 128) continue;
            double dx = x - centre.x, dy = y - centre.y;
            double distance = std::hypot(dx, dy);
            if (distance > tip.distance)
                tip = {std::atan2(dy, dx) * 180.0 / 3.14159265358979323846, distance, x, y};
        }
    return tip;
}

double AngleGap(double a, double b) {
    // For 170 and -170 the difference is 340, which folds to 20.
    double gap = std::fmod(std::fabs(a - b), 360.0);
    return gap > 180.0 ? 360.0 - gap : gap;
}
