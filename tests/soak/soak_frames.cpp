// soak_frames MODULE FRAMES SEED [FAILURE_FILE]: one life of a gauge module on the drawing host
// (the one gauge-preview draws with), FRAMES frames long, each frame with every variable the gauge
// uses set to a value drawn at random: values in and beyond the gauge's range, NaN, infinities,
// the largest and the subnormal doubles, and any bit pattern at all. No frame may fault, and the
// process must hold no more memory or GDI objects at the end than after the first hundred frames.
// A fault writes the frame's values, as a gauge-preview command line, to FAILURE_FILE.
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>

#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "gauge_module.h"
#include "soak_run.h"

namespace {

class RandomValues {
public:
    explicit RandomValues(unsigned seed) : random_(seed) {}

    double Next() {
        switch (random_() % 8) {
            case 0: return Uniform(-2000.0, 40000.0);          // where the gauges' readings lie
            case 1: return Uniform(-1e7, 1e7);                 // far beyond any dial
            case 2: return random_() % 2 ? 2.0 : 0.0;          // the units selector's two meanings
            case 3: return random_() % 2 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
            case 4: return Nan();
            case 5: return (random_() % 2 ? 1 : -1) * (random_() % 2 ? std::numeric_limits<double>::max() : 1e300);
            case 6: return (random_() % 2 ? 1 : -1) * std::ldexp(double(random_() % 1024), -1074 + int(random_() % 40));
            default: return AnyBits();
        }
    }

private:
    double Uniform(double low, double high) { return std::uniform_real_distribution<double>(low, high)(random_); }
    double Nan() {
        uint64_t bits = 0x7FF0000000000000ull | ((uint64_t{random_()} << 20 | random_()) & 0x000FFFFFFFFFFFFFull);
        bits |= 1;  // never an infinity
        if (random_() % 2) bits |= 0x8000000000000000ull;
        return FromBits(bits);
    }
    double AnyBits() { return FromBits(uint64_t{random_()} << 32 | random_()); }
    static double FromBits(uint64_t bits) {
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    std::mt19937 random_;
};

// The frame's values as gauge-preview options, and their exact bits.
std::string Describe(const std::string& module, long frame, const std::map<uint32_t, double>& values) {
    std::string preview = "gauge-preview " + module, bits;
    for (const auto& [token, value] : values) {
        char text[64];
        if (std::isnan(value)) std::snprintf(text, sizeof text, "nan");
        else if (std::isinf(value)) std::snprintf(text, sizeof text, value > 0 ? "inf" : "-inf");
        else std::snprintf(text, sizeof text, "%.17g", value);
        preview += " --set " + std::to_string(token) + "=" + text;
        uint64_t raw;
        std::memcpy(&raw, &value, sizeof raw);
        std::snprintf(text, sizeof text, " %u=0x%016llx", token, static_cast<unsigned long long>(raw));
        bits += text;
    }
    return "frame " + std::to_string(frame) + ": " + preview + " -o frame.png   (bits:" + bits + ")";
}

}  // namespace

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
            SetCurrentInput(Describe(arguments.module, frame, values));
            const Picture& picture = gauge.Show(values);
            if (panel.fault()) return ReportModuleFault(panel.fault()->Describe());
            if (picture.width <= 0 || picture.height <= 0) {
                std::fprintf(stderr, "soak_frames: nothing drawn in %s\n", Describe(arguments.module, frame, values).c_str());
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
