// The flight test: FlightGear flies the C172P for about a minute while the shipped panel
// (panels/demo/panel.cfg: the altimeter, the temperature gauge and the two examples), open in the
// workbench's window, takes its feed. FlightGear sends the feed to this program, which hands each
// datagram on to the window unchanged, so that it knows exactly what it was given. At each
// checkpoint the feed is held back, FlightGear's own properties and its clock read in one request,
// and the datagram FlightGear sent in that frame handed on alone; then
//   - the panel's picture, taken from the X screen, is exactly what the drawing host draws for the
//     panel with the values in the last datagram FlightGear sent;
//   - the altitude window reads FlightGear's indicated altitude in whole metres, the pressure
//     window its altimeter setting in whole millibars (the callbacks' own readout texts);
//   - the temperature needle points where the exhaust gas temperature falls on the dial's scale.
// (Freezing the simulation is no help: FlightGear stops sending while its instruments still move.)
// scripts/flight-test.sh starts FlightGear once this program listens, with the ports in the
// environment; run alone, the test is skipped.
#include <gtest/gtest.h>

#include <winsock2.h>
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
#include "panel.h"
#include "property_client.h"
#include "udp_sender.h"
#include "workbench_driver.h"
#include "workbench_ids.h"

namespace {

constexpr uint32_t kAltitude = 74, kUnits = 335, kPressure = 342, kTemperature = 144;
// The temperature gauge's main needle (element 2) turns about (212, 210); 0 °C points along
// 135.6 degrees on screen and 1200 °C 269.4 degrees further clockwise (its point table).
constexpr size_t kMainNeedle = 2;
constexpr PixelPair kNeedleCentre = {212, 210};
constexpr double kColdDirection = 135.6, kSweep = 269.4, kAngleTolerance = 1.5;
constexpr size_t kAltitudeReadout = 1, kPressureReadout = 2;
// How far FlightGear's figures may move in a frame, should the properties be read a frame apart
// from the datagram: a descent of 1,500 ft/min at 10 frames a second, and the EGT.
constexpr double kFeetCreep = 2.5, kEgtCreep = 0.5;  // feet, degrees Celsius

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

// The shipped panel, beside the build tree's bin/ folder.
std::string ShippedPanel() { return BinFolder() + "..\\..\\..\\panels\\demo\\panel.cfg"; }

// The test's own port, where FlightGear sends the feed: datagrams taken whole, as bytes.
class RelaySocket {
public:
    ~RelaySocket() {
        if (socket_ != INVALID_SOCKET) closesocket(socket_);
    }
    bool Open(uint16_t port, std::string& error) {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        socket_ = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        u_long nonblocking = 1;
        if (bind(socket_, reinterpret_cast<const sockaddr*>(&at), sizeof at) != 0 ||
            ioctlsocket(socket_, FIONBIO, &nonblocking) != 0) {
            error = "cannot listen on udp:127.0.0.1:" + std::to_string(port);
            return false;
        }
        return true;
    }
    // The next datagram waiting; false when none is.
    bool Receive(std::string& datagram) {
        char buffer[kMaxDatagramBytes + 1];
        int size = recv(socket_, buffer, sizeof buffer, 0);
        if (size < 0) return false;
        datagram.assign(buffer, size_t(size));
        return true;
    }

private:
    SOCKET socket_ = INVALID_SOCKET;
};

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
        ASSERT_TRUE(relay.Open(Port("FLIGHT_CHECK_PORT"), error)) << error;
        to_panel = std::make_unique<UdpSender>(Port("FLIGHT_PANEL_PORT"));
        seen.on_line = [this](const ScenarioLine& line) { last = line; };
    }

    // Hands on what FlightGear sent to the window, and takes it into `seen`; with `hold`, keeps it
    // back in `held` instead.
    void Relay(bool hold = false) {
        std::string datagram;
        while (relay.Receive(datagram)) {
            if (hold) {
                held.push_back(datagram);
                continue;
            }
            HandOn(datagram);
        }
    }
    void HandOn(const std::string& datagram) {
        to_panel->Send(datagram);
        seen.TakeDatagram(datagram, GetTickCount() / 1000.0);
    }

    // Lets the feed through for `seconds`, sampling FlightGear's frame rate.
    void Fly(double seconds) {
        DWORD start = GetTickCount();
        uint64_t before = seen.counts().lines;
        DWORD next_sample = start;
        while (GetTickCount() - start < DWORD(seconds * 1000)) {
            Relay();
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

    void Checkpoint(const std::string& name) {
        SCOPED_TRACE(name);
        // The feed held back; FlightGear's figures read; the datagram of the frame they are from
        // (the newest sent at or before the clock read with them) handed on alone.
        Relay();
        held.clear();
        Relay(true);
        std::vector<double> read = fg.Numbers({"/sim/time/elapsed-sec", kFeet, kSetting, kEgt});
        double seconds = read[0], feet = read[1], hpa = read[2], egt = read[3];
        ASSERT_FALSE(std::isnan(seconds) || std::isnan(feet) || std::isnan(hpa) || std::isnan(egt));
        for (DWORD start = GetTickCount(); GetTickCount() - start < 1000;) {
            Relay(true);
            Sleep(5);
        }
        std::string frame;
        for (const std::string& datagram : held) {
            ScenarioLine line;
            std::string error;
            if (ParseScenarioLine(datagram, line, error) == LineParse::kLine &&
                line.seconds <= std::round(seconds * 1000) / 1000 + 1e-9)
                frame = datagram;
        }
        ASSERT_NE(frame, "") << "no datagram from the frame of FlightGear's clock " << seconds;
        HandOn(frame);
        std::map<uint32_t, double> sent = last.settings;  // what the window was given last
        std::map<uint32_t, double> mapped = ApplyMapping(mapping, {{kFeet, feet}, {kSetting, hpa}, {kEgt, egt}});
        // How far FlightGear's figures may have crept since the last datagram: its altimeter lags
        // the frozen altitude by a foot a second at most, its EGT by a tenth of a degree.
        const std::map<uint32_t, double> creep = {{kAltitude, kFeetCreep}, {kUnits, 0}, {kPressure, 0.001},
                                                  {kTemperature, kEgtCreep / 0.0525}};
        for (const auto& [token, allowed] : creep) {
            ASSERT_TRUE(sent.count(token)) << "the feed sent no " << token;
            EXPECT_NEAR(sent.at(token), mapped.at(token), allowed + 1e-4) << "token " << token;
        }

        // The window shows what the drawing host draws for what was sent: the whole panel, as much
        // of it as the view has room for. (Closed again before the temperature gauge is drawn alone
        // below: a module's gauge can be alive once at a time.)
        std::string metres, millibars;
        {
            Panel drawn;
            std::string error;
            ASSERT_TRUE(drawn.Open(ShippedPanel(), {}, LoadModuleAsIs, error)) << error;
            drawn.Draw(sent);
            window->frames();
            RECT view;
            GetClientRect(window->control(kGaugeViewControl), &view);
            const Picture& whole = drawn.windows()[0].picture;
            Picture visible(std::min<int>(whole.width, view.right - 8), std::min<int>(whole.height, view.bottom - 8));
            for (int y = 0; y < visible.height; ++y)
                for (int x = 0; x < visible.width; ++x) visible.at(x, y) = whole.at(x, y);
            EXPECT_EQ(WaitForPicture(window->picture_origin(), visible, "flight-" + name + "-panel"), "");
            // The readouts against FlightGear's own figures: the altimeter's texts as it wrote them.
            const DrawingPanel& altimeter = *drawn.gauges()[0].drawing;
            metres = Trimmed(altimeter.elements().at(kAltitudeReadout).text.data());
            millibars = Trimmed(altimeter.elements().at(kPressureReadout).text.data());
        }
        // Whole metres and millibars: within half of one of what FlightGear reports, and the creep.
        EXPECT_LE(std::fabs(std::atof(metres.c_str()) - feet * 0.3048), 0.5 + kFeetCreep * 0.3048)
            << "the window shows " << metres << " m; FlightGear reports " << feet << " ft";
        EXPECT_LE(std::fabs(std::atof(millibars.c_str()) - hpa), 0.5)
            << "the window shows " << millibars << " mb; FlightGear reports " << hpa << " hPa";

        // The needle against the exhaust gas temperature on the dial's scale.
        double celsius = (egt - 32) * 5 / 9;
        double expected = NormalisedDegrees(kColdDirection + kSweep * std::clamp(celsius, 0.0, 1200.0) / 1200);
        DrawnGauge temperature_gauge("morvel.gau");
        Tip tip = FarthestOpaquePixel(temperature_gauge.ShowOnly(kMainNeedle, {{kTemperature, sent[kTemperature]}}),
                                      kNeedleCentre);
        EXPECT_LE(AngleGap(tip.degrees, expected), kAngleTolerance + kSweep / 1200 * kEgtCreep)
            << egt << " F = " << celsius << " C: needle at " << tip.degrees << ", the scale says " << expected;

        char row[400];
        std::snprintf(row, sizeof row,
                      "| %s | %.1f s | %.2f ft = %.2f m | %s m | %.2f hPa | %s mb | %.1f F = %.1f C | %.1f deg | %.1f deg |",
                      name.c_str(), last.seconds, feet, feet * 0.3048, metres.c_str(), hpa, millibars.c_str(),
                      egt, celsius, tip.degrees, expected);
        rows.push_back(row);
        std::printf("%s\n", row);
        held.clear();
    }

    FlightMapping mapping;
    RelaySocket relay;
    std::unique_ptr<UdpSender> to_panel;
    std::vector<std::string> held;  // datagrams kept back at a checkpoint
    FeedState seen;
    ScenarioLine last;
    PropertyClient fg;
    std::unique_ptr<Workbench> window;
    std::vector<std::string> rows;
    std::vector<double> frame_rates;
    uint64_t flown_lines = 0;
    double flown_seconds = 0;
};

TEST_F(FlightTest, EachGaugeShowsWhatFlightGearReports) {
    window = std::make_unique<Workbench>(
        std::vector<std::string>{ShippedPanel(), "--feed", "udp:" + std::to_string(Port("FLIGHT_PANEL_PORT"))});
    ASSERT_TRUE(window->started()) << window->start_problem();
    // Clear of FlightGear's window, which goes below it.
    SetWindowPos(window->window(), nullptr, 0, 0, 1900, 900, SWP_NOZORDER);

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
    Relay(true);
    std::ofstream table(Folder() + "flight-readings.md");
    table << "| checkpoint | feed time | FlightGear indicated altitude | altitude window | FlightGear "
             "setting | pressure window | FlightGear EGT | needle | the scale says |\n"
             "|---|---|---|---|---|---|---|---|---|\n";
    for (const std::string& row : rows) table << row << "\n";
}

}  // namespace
