// feed_latency.exe: how long the workbench takes from a feed's datagram to the new picture on the
// screen, for both gauges. Prints Markdown for BENCHMARKS.md; bench/feed.sh runs it on a virtual
// display.
//
// It starts gauge-workbench with --feed as bench/run.sh's workbench_latency starts it, sends a
// datagram that moves the gauge's needle from a sender on loopback, and watches the window's count
// of frames that reached the screen (kQueryPaints, which paints nothing itself) until it moves:
// that is from the datagram sent, through the socket and the window's poll, to after the paint and
// GdiFlush. The datagrams go one at a time, 25 ms apart, as a simulator at 40 frames a second
// would send them. The window's own measure from its poll to the screen is given beside it.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "udp_sender.h"
#include "wall_clock.h"
#include "workbench_driver.h"
#include "workbench_ids.h"

namespace {

constexpr int kWarmUp = 20;
constexpr int kDatagrams = 400;

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
}

struct Case {
    const char* gauge;
    const char* module;
    const char* token;
    double low, step;  // the values sent: low, low + step, ... and back
};

struct Result {
    std::vector<double> arrival, poll;  // ms
    int lost = 0;
};

bool Measure(const Case& c, Result& result, std::string& error) {
    uint16_t port = FreeUdpPort(48200);
    Workbench workbench({BinFolder() + "..\\modules\\" + c.module, "--feed", "udp:" + std::to_string(port)});
    if (!workbench.started()) {
        error = workbench.start_problem();
        return false;
    }
    UdpSender sender(port);
    HWND window = workbench.window();
    auto paints = [&] {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(window, kQueryPaints, 0, 0, SMTO_NORMAL, 5000, &answer);
        return int(answer);
    };
    for (int i = 0; i < kWarmUp + kDatagrams; ++i) {
        int before = paints();
        double value = c.low + c.step * (i % 20 < 10 ? i % 10 : 10 - i % 10);
        char line[96];
        std::snprintf(line, sizeof line, "%d %s=%.3f\n", i + 1, c.token, value + (i % 2) * 0.5 * c.step);
        double sent = WallSeconds();
        sender.Send(line);
        bool shown = false;
        while (WallSeconds() - sent < 0.5) {
            if (paints() > before) {
                shown = true;
                break;
            }
        }
        double arrived = (WallSeconds() - sent) * 1000;
        if (i >= kWarmUp) {
            if (!shown) ++result.lost;
            else {
                result.arrival.push_back(arrived);
                DWORD_PTR whole = 0;
                SendMessageTimeoutW(window, kQueryLatency, 0, 0, SMTO_NORMAL, 5000, &whole);
                result.poll.push_back(double(whole) / 1000.0);
            }
        }
        Sleep(25);
    }
    return true;
}

}  // namespace

int main() {
    const Case cases[] = {
        {"Altimeter", "tarvik.gau", "74", 1000, 137},
        {"morvel", "morvel.gau", "144", 8000, 211},
    };
    std::printf("| gauge | datagrams | from the datagram sent to the screen: median | 90th percentile | "
                "from the window's poll to the screen: median | 90th percentile | not shown within 0.5 s |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const Case& c : cases) {
        Result result;
        std::string error;
        if (!Measure(c, result, error)) {
            std::fprintf(stderr, "feed_latency: %s: %s\n", c.module, error.c_str());
            return 1;
        }
        std::printf("| %s (`%s`) | %d | %.2f ms | %.2f ms | %.2f ms | %.2f ms | %d |\n", c.gauge, c.module,
                    kDatagrams, Percentile(result.arrival, 0.5), Percentile(result.arrival, 0.9),
                    Percentile(result.poll, 0.5), Percentile(result.poll, 0.9), result.lost);
    }
    return 0;
}
