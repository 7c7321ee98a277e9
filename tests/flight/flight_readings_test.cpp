// The flight test: FlightGear flies the C172P for about a minute while the altimeter and the
// temperature gauge, each in a workbench window, take its feed. At each checkpoint the simulation
// is frozen, the feed let through until it holds still, and FlightGear's own properties read; then
//   - each window's picture, taken from the X screen, is exactly what the drawing host draws for
//     the values in the datagram FlightGear sent (seen on a port of the test's own);
//   - the altitude window reads FlightGear's indicated altitude in whole metres, the pressure
//     window its altimeter setting in whole millibars (the callbacks' own readout texts);
//   - the temperature needle points where the exhaust gas temperature falls on the dial's scale.
// scripts/flight-test.sh starts FlightGear once this program listens, with the ports in the
// environment; run alone, the test is skipped.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "drawn_gauge.h"
#include "feed.h"
#include "feed_socket.h"
#include "flight_mapping.h"
#include "gauge_module.h"
#include "property_client.h"
#include "workbench_driver.h"

namespace {

constexpr uint32_t kPanel = 0x505860;
constexpr uint32_t kAltitude = 74, kUnits = 335, kPressure = 342, kTemperature = 144;
// The temperature gauge's main needle (element 2) turns about (212, 210); 0 °C points along
// 135.6 degrees on screen and 1200 °C 269.4 degrees further clockwise (its point table).
constexpr size_t kMainNeedle = 2;
constexpr PixelPair kNeedleCentre = {212, 210};
constexpr double kColdDirection = 135.6, kSweep = 269.4, kAngleTolerance = 1.5;
constexpr size_t kAltitudeReadout = 1, kPressureReadout = 2;

const char* kFeet = "/instrumentation/altimeter/indicated-altitude-ft";
const char* kSetting = "/instrumentation/altimeter/setting-hpa";
const char* kEgt = "/engines/engine/egt-degf";

uint16_t Port(const char* name) {
    const char* text = std::getenv(name);
    return text ? uint16_t(std::atoi(text)) : 0;
}

std::string Folder() { return BinFolder() + "..\\flight\\"; }

std::string Trimmed(std::string text) {
    text.erase(0, text.find_first_not_of(' '));
    return text;
}

// What the drawing host draws for the module with `values`, over the panel colour.
Picture Drawn(const std::string& module_file, const std::map<uint32_t, double>& values) {
    GaugeModule module(BinFolder() + "..\\modules\\" + module_file);
    EXPECT_EQ(GaugeLayoutProblem(module), "") << module_file;
    DrawingPanel panel(module);
    GaugeLife life(module, panel, *module.gauges().at(0));
    return OnPanel(life.Show(values), kPanel);
}

double NormalisedDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees <= -180) degrees += 360;
    if (degrees > 180) degrees -= 360;
    return degrees;
}

class FlightTest : public testing::Test {
protected:
    void SetUp() override {
        if (!Port("FLIGHT_PROPS_PORT")) GTEST_SKIP() << "needs FlightGear: run bash scripts/test.sh --flight";
        ASSERT_NE(std::getenv("DISPLAY"), nullptr);
        std::string error;
        ASSERT_TRUE(LoadFlightMapping(Folder() + "mapping.txt", mapping, error)) << error;
        ASSERT_TRUE(check.Open({"127.0.0.1", Port("FLIGHT_CHECK_PORT")}, error)) << error;
        seen.on_line = [this](const ScenarioLine& line) { last = line; };
    }

    // Takes the test's own copy of the feed for `seconds`, sampling FlightGear's frame rate.
    void Fly(double seconds) {
        DWORD start = GetTickCount();
        uint64_t before = seen.counts().lines;
        DWORD next_sample = start;
        while (GetTickCount() - start < DWORD(seconds * 1000)) {
            check.Poll(seen, GetTickCount() / 1000.0);
            if (GetTickCount() >= next_sample) {
                double fps = fg.Number("/sim/frame-rate");
                if (fps > 0) frame_rates.push_back(fps);
                next_sample += 1000;
            }
            Sleep(5);
        }
        flown_lines += seen.counts().lines - before;
        flown_seconds += (GetTickCount() - start) / 1000.0;
    }

    // Freezes the simulation and waits until the feed holds still: two lines in a row with the
    // same values for the gauges, then a moment for the windows to draw them.
    bool FreezeAndSettle() {
        fg.Set("/sim/freeze/master", "true");
        std::map<uint32_t, double> previous;
        int same = 0;
        DWORD start = GetTickCount();
        while (GetTickCount() - start < 20000) {
            uint64_t lines = seen.counts().lines;
            while (seen.counts().lines == lines && GetTickCount() - start < 20000) {
                check.Poll(seen, GetTickCount() / 1000.0);
                Sleep(5);
            }
            std::map<uint32_t, double> now;
            for (uint32_t token : {kAltitude, kPressure, kTemperature})
                if (last.settings.count(token)) now[token] = last.settings.at(token);
            same = now == previous ? same + 1 : 0;
            previous = now;
            if (same >= 3) {
                Sleep(400);
                check.Poll(seen, GetTickCount() / 1000.0);
                return true;
            }
        }
        return false;
    }

    void Checkpoint(const std::string& name) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(FreezeAndSettle()) << "the feed did not hold still with the simulation frozen";
        std::map<uint32_t, double> sent = last.settings;  // what every window was sent
        double feet = fg.Number(kFeet), hpa = fg.Number(kSetting), egt = fg.Number(kEgt);
        ASSERT_FALSE(std::isnan(feet) || std::isnan(hpa) || std::isnan(egt));
        std::map<uint32_t, double> mapped = ApplyMapping(mapping, {{kFeet, feet}, {kSetting, hpa}, {kEgt, egt}});
        for (uint32_t token : {kAltitude, kUnits, kPressure, kTemperature}) {
            ASSERT_TRUE(sent.count(token)) << "the feed sent no " << token;
            // What FlightGear reports, mapped, against what it sent, to the decimals it sent.
            EXPECT_NEAR(sent.at(token), mapped.at(token), 1e-3) << "token " << token;
        }

        // The windows show what the drawing host draws for what was sent.
        Picture shown_altimeter, shown_temperature;
        std::map<uint32_t, double> altimeter_values = {{kAltitude, sent[kAltitude]}, {kUnits, sent[kUnits]},
                                                       {kPressure, sent[kPressure]}};
        Picture altimeter = Drawn("tarvik.gau", altimeter_values);
        Picture temperature = Drawn("morvel.gau", {{kTemperature, sent[kTemperature]}});
        altimeter_window->frames();
        temperature_window->frames();
        EXPECT_EQ(WaitForPicture(altimeter_window->picture_origin(), altimeter, "flight-" + name + "-altimeter"), "");
        EXPECT_EQ(WaitForPicture(temperature_window->picture_origin(), temperature, "flight-" + name + "-temperature"), "");

        // The readouts against FlightGear's own figures.
        DrawnGauge altimeter_gauge("tarvik.gau");
        altimeter_gauge.Show(altimeter_values);
        std::string metres = Trimmed(altimeter_gauge.state(kAltitudeReadout).text.data());
        std::string millibars = Trimmed(altimeter_gauge.state(kPressureReadout).text.data());
        EXPECT_EQ(metres, std::to_string(std::llround(feet * 0.3048))) << feet << " ft";
        EXPECT_EQ(millibars, std::to_string(std::llround(hpa))) << hpa << " hPa";

        // The needle against the exhaust gas temperature on the dial's scale.
        double celsius = (egt - 32) * 5 / 9;
        double expected = NormalisedDegrees(kColdDirection + kSweep * std::clamp(celsius, 0.0, 1200.0) / 1200);
        DrawnGauge temperature_gauge("morvel.gau");
        Tip tip = FarthestOpaquePixel(temperature_gauge.ShowOnly(kMainNeedle, {{kTemperature, sent[kTemperature]}}),
                                      kNeedleCentre);
        EXPECT_LE(AngleGap(tip.degrees, expected), kAngleTolerance)
            << egt << " F = " << celsius << " C: needle at " << tip.degrees << ", the scale says " << expected;

        char row[400];
        std::snprintf(row, sizeof row,
                      "| %s | %.1f s | %.2f ft = %.2f m | %s m | %.2f hPa | %s mb | %.1f F = %.1f C | %.1f deg | %.1f deg |",
                      name.c_str(), last.seconds, feet, feet * 0.3048, metres.c_str(), hpa, millibars.c_str(),
                      egt, celsius, tip.degrees, expected);
        rows.push_back(row);
        std::printf("%s\n", row);
        fg.Set("/sim/freeze/master", "false");
    }

    FlightMapping mapping;
    FeedSocket check;
    FeedState seen;
    ScenarioLine last;
    PropertyClient fg;
    std::unique_ptr<Workbench> altimeter_window, temperature_window;
    std::vector<std::string> rows;
    std::vector<double> frame_rates;
    uint64_t flown_lines = 0;
    double flown_seconds = 0;
};

TEST_F(FlightTest, EachGaugeShowsWhatFlightGearReports) {
    std::string panel = "505860";
    altimeter_window = std::make_unique<Workbench>(std::vector<std::string>{
        "tarvik.gau", "--feed", "udp:" + std::to_string(Port("FLIGHT_ALTIMETER_PORT")), "--panel", panel});
    ASSERT_TRUE(altimeter_window->started()) << altimeter_window->start_problem();
    temperature_window = std::make_unique<Workbench>(std::vector<std::string>{
        "morvel.gau", "--feed", "udp:" + std::to_string(Port("FLIGHT_TEMPERATURE_PORT")), "--panel", panel});
    ASSERT_TRUE(temperature_window->started()) << temperature_window->start_problem();
    // Side by side: each window's picture is at its left, clear of the other window.
    // Both kept above FlightGear's window, which opens later on the same display.
    SetWindowPos(altimeter_window->window(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOSIZE);
    SetWindowPos(temperature_window->window(), HWND_TOPMOST, 640, 0, 0, 0, SWP_NOSIZE);

    // Listening: FlightGear may start.
    { std::ofstream(Folder() + "listening"); }
    ASSERT_TRUE(fg.Connect(Port("FLIGHT_PROPS_PORT"), 300)) << "FlightGear's property server did not open";
    DWORD start = GetTickCount();
    while (!(fg.Get("/sim/signals/fdm-initialized") == "true" && fg.Get("/engines/engine/running") == "true")) {
        ASSERT_LT(GetTickCount() - start, 300000u) << "the aircraft was not flying within 5 minutes";
        Sleep(1000);
    }
    Fly(7);  // the C172P's own start-up sets its flaps and throttle 5 s into the flight
    fg.Set("/controls/flight/flaps", "0");
    fg.Set("/controls/engines/current-engine/throttle", "1");
    fg.Set("/controls/engines/current-engine/mixture", "0.75");
    fg.Set("/autopilot/locks/heading", "wing-leveler");
    fg.Set("/autopilot/settings/target-altitude-ft", "9843");
    fg.Set("/autopilot/locks/altitude", "altitude-hold");

    Fly(10);
    Checkpoint("level");
    fg.Set("/instrumentation/altimeter/setting-hpa", "1000");
    fg.Set("/controls/engines/current-engine/mixture", "0.62");
    Fly(20);
    Checkpoint("leaned");
    fg.Set("/instrumentation/altimeter/setting-hpa", "1027.5");
    fg.Set("/controls/engines/current-engine/mixture", "0.9");
    fg.Set("/controls/engines/current-engine/throttle", "0.4");
    fg.Set("/autopilot/settings/target-pitch-deg", "-4");
    fg.Set("/autopilot/locks/altitude", "pitch-hold");
    Fly(20);
    Checkpoint("descent");

    // What was seen, for the benchmark's report.
    std::sort(frame_rates.begin(), frame_rates.end());
    std::ofstream figures(Folder() + "flight-figures.txt");
    figures << "datagrams_per_second " << (flown_seconds > 0 ? flown_lines / flown_seconds : 0) << "\n";
    if (!frame_rates.empty())
        figures << "frame_rate_median " << frame_rates[frame_rates.size() / 2] << "\n"
                << "frame_rate_min " << frame_rates.front() << "\n"
                << "frame_rate_max " << frame_rates.back() << "\n";
    figures << "feed " << FeedStatusText("check", seen) << "\n";
    std::ofstream table(Folder() + "flight-readings.md");
    table << "| checkpoint | feed time | FlightGear indicated altitude | altitude window | FlightGear "
             "setting | pressure window | FlightGear EGT | needle | the scale says |\n"
             "|---|---|---|---|---|---|---|---|---|\n";
    for (const std::string& row : rows) table << row << "\n";
}

}  // namespace
