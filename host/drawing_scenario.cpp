// DrawScenario (animated_png.h): a scenario drawn frame by frame, each frame exactly the picture a
// single gauge-preview run draws for the values at its time.
#include "animated_png.h"
#include "drawing_life.h"
#include "drawing_panel.h"

// Frames go to `sink` one at a time, so this method does not hold the whole animation. When the
// sink returns false the run stops with the `error` it set, and frames already handed over stay
// with it.
bool DrawScenario(const GaugeModule& module, const GaugeHeader& gauge, const Scenario& scenario,
                  int fps, const std::map<uint32_t, double>& base_values,
                  std::optional<uint32_t> panel,
                  const std::function<bool(const AnimationFrame& frame, std::string& error)>& sink,
                  std::string& error, const std::function<void(size_t done, size_t total)>& progress) {
    std::vector<double> times = FrameTimes(scenario, fps);
    std::vector<std::pair<uint16_t, uint16_t>> delays = FrameDelays(times, fps);
    if (times.empty()) {
        error = "the scenario has no lines to draw";
        return false;
    }
    DrawingPanel drawing(module);
    {
        // The life has a scope of its own so that it ends before the last fault check, while
        // `drawing` still exists.
        GaugeLife life(module, drawing, gauge);
        if (!drawing.problems().empty()) {
            error = "the gauge cannot be drawn:";
            for (const std::string& problem : drawing.problems()) error += "\n  " + problem;
            return false;
        }
        for (size_t i = 0; i < times.size(); ++i) {
            // Built anew from the base for each frame, so nothing carries over from the frame
            // before. The scenario wins over the base: with 74 at 1000 in the base and 2500 in the
            // scenario, the gauge sees 2500.
            std::map<uint32_t, double> values = base_values;
            for (const auto& [token, value] : scenario.ValuesAt(times[i])) values[token] = value;
            const Picture& picture = life.Show(values);
            // Leaves the loop before the faulted picture reaches the sink; the message is made
            // once, after the life has ended.
            if (drawing.fault()) break;
            AnimationFrame frame;
            frame.picture = panel ? OnPanel(picture, *panel) : picture;
            frame.delay_num = delays[i].first;
            frame.delay_den = delays[i].second;
            if (!sink(frame, error)) return false;
            if (progress) progress(i + 1, times.size());
        }
    }
    // A fault while drawing, or at the end of the life (GaugeKill, ModuleStop).
    if (drawing.fault()) {
        error = "the module faulted: " + drawing.fault()->Describe();
        return false;
    }
    return true;
}

// Collects the frames by passing the streaming form a sink that stores each one. `frames` is
// emptied at the start and again on failure, so the caller gets a full animation or none.
bool DrawScenario(const GaugeModule& module, const GaugeHeader& gauge, const Scenario& scenario,
                  int fps, const std::map<uint32_t, double>& base_values,
                  std::optional<uint32_t> panel, std::vector<AnimationFrame>& frames,
                  std::string& error, const std::function<void(size_t done, size_t total)>& progress) {
    frames.clear();
    auto keep = [&](const AnimationFrame& frame, std::string&) {
        frames.push_back(frame);
        return true;
    };
    if (DrawScenario(module, gauge, scenario, fps, base_values, panel, keep, error, progress))
        return true;
    frames.clear();
    return false;
}
