// feed-record: listens to a feed (--feed's syntax) and writes every line it applies as a scenario
// file, which plays back with no simulator (gauge-preview --scenario, the workbench's Open...).
// The feed is taken with the window's own checks (host/feed.h): what the file holds is what the
// gauges were given. Times start at 0 from the first line.
//
//   feed-record udp:[ADDRESS:]PORT OUT.txt --stop-file FILE [--start-file FILE] [--title TEXT]
//
// It records the lines that come once the start file exists (from the first, without one), and
// ends when the stop file exists; only then does it put the file in place: the file is written to
// OUT.txt.part and renamed when complete. (A simulator sends values before its flight has begun;
// the program that starts it says when the flight has.)
#include <windows.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "feed.h"
#include "feed_socket.h"

namespace {

// The shortest text that reads back as the same double.
std::string Shortest(double value) {
    char text[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, value);
        if (std::strtod(text, nullptr) == value) break;
    }
    return text;
}

double Now() {
    LARGE_INTEGER frequency, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&now);
    return double(now.QuadPart) / double(frequency.QuadPart);
}

int Usage() {
    std::fputs("usage: feed-record udp:[ADDRESS:]PORT OUT.txt --stop-file FILE [--start-file FILE]\n"
               "                   [--title TEXT]\n", stderr);
    return 2;
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

int main(int argc, char** argv) {
    std::string source, output, start_file, stop_file, title = "a flight recorded from a live feed";
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--start-file" && i + 1 < argc) {
            start_file = argv[++i];
        } else if (arg == "--stop-file" && i + 1 < argc) {
            stop_file = argv[++i];
        } else if (arg == "--title" && i + 1 < argc) {
            title = argv[++i];
        } else if (source.empty()) {
            source = arg;
        } else if (output.empty()) {
            output = arg;
        } else {
            return Usage();
        }
    }
    if (output.empty() || stop_file.empty()) return Usage();
    FeedAddress address;
    std::string error;
    if (!ParseFeedAddress(source, address, error)) {
        std::fprintf(stderr, "feed-record: %s\n", error.c_str());
        return 2;
    }
    FeedSocket socket;
    if (!socket.Open(address, error)) {
        std::fprintf(stderr, "feed-record: %s\n", error.c_str());
        return 1;
    }
    std::string partial = output + ".part";
    FILE* file = std::fopen(partial.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "feed-record: cannot write %s\n", partial.c_str());
        return 1;
    }
    std::fprintf(file, "# %s: the feed from %s as the gauges took it, one line per datagram,\n"
                       "# times in seconds from the first line (see tools/flight/mapping.txt).\n",
                 title.c_str(), address.Text().c_str());

    FeedState feed;  // every token kept: the file is for any gauge
    bool first = true;
    double start = 0;
    long lines = 0;
    bool recording = start_file.empty();
    feed.on_line = [&](const ScenarioLine& line) {
        if (line.settings.empty() || !recording) return;
        if (first) start = line.seconds, first = false;
        std::string text = Shortest(std::round((line.seconds - start) * 1000) / 1000);
        for (const auto& [token, value] : line.settings) text += " " + std::to_string(token) + "=" + Shortest(value);
        std::fprintf(file, "%s\n", text.c_str());
        ++lines;
    };
    std::printf("feed-record: listening on %s, writing %s\n", address.Text().c_str(), output.c_str());
    std::fflush(stdout);
    for (int poll = 0;; ++poll) {
        double now = Now();
        socket.Poll(feed, now);
        feed.CheckStale(now);
        if (poll % 20 == 0) {  // the files are looked at ten times a second
            if (!recording) recording = Exists(start_file);
            if (Exists(stop_file)) break;
        }
        Sleep(5);
    }
    bool written = std::fflush(file) == 0 && std::fclose(file) == 0 && lines > 0;
    if (!written || !MoveFileExA(partial.c_str(), output.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        std::remove(partial.c_str());
        std::fprintf(stderr, "feed-record: %s not written (%ld lines)\n", output.c_str(), lines);
        return 1;
    }
    std::printf("feed-record: %ld lines written to %s; %s\n", lines, output.c_str(),
                FeedStatusText(address.Text(), feed).c_str());
    return 0;
}
