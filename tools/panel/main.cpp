// gauge-panel: lays every gauge of a panel configuration on its window's background, all of them
// alive at once in one host, and writes the panel as a PNG or, over a scenario, an animated PNG.
// Without -o it opens the panel live in gauge-workbench. See kPanelUsage for the command line.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "animated_png.h"
#include "drawing_png.h"
#include "drawing_variables.h"
#include "gauge_module.h"
#include "own_console.h"
#include "panel.h"
#include "panel_command_line.h"
#include "scenario.h"
#include "windows_command_line.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitCannotDraw = 1;
constexpr int kExitUsage = 2;
constexpr int kExitGaugeFaulted = 3;
// An animation whose length in seconds times its frame rate reaches this is refused before a frame
// is drawn; at 10 frames per second that is 10000 s.
constexpr long kMostAnimationFrames = 100000;

// Prints the message and hands the status back, so that a caller can report and leave in one
// return statement. A usage error also gets the hint about --help, unless the message holds
// ".cfg:", because the command line's usage does not help with a place inside a panel file.
int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "gauge-panel: %s\n", message.c_str());
    if (status == kExitUsage && message.find(".cfg:") == std::string::npos)
        std::fprintf(stderr, "(gauge-panel --help shows the usage)\n");
    return status;
}

// The panel opened live: gauge-workbench, from this program's own folder, with every argument.
int OpenLive(const std::vector<std::string>& args) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string workbench(self);
    // Keeps the last separator, so only the program's name has to be added. A path without a
    // separator becomes empty, since npos + 1 wraps to 0.
    workbench.resize(workbench.find_last_of("\\/") + 1);
    workbench += "gauge-workbench.exe";
    std::string command = WindowsCommandLine(workbench, args);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // CreateProcessA wants a writable command line, hence data() of a local string. TRUE lets the
    // workbench inherit the handles of this program that are inheritable.
    if (!CreateProcessA(workbench.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &process))
        return Fail(kExitCannotDraw, "cannot start " + workbench + " (Windows error " +
                                         std::to_string(GetLastError()) + ")");
    // Waiting lets the workbench's exit status become this program's own. Both handles in the
    // process information belong to the caller, so both are closed once the status is read.
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return int(status);
}

// A token in the host's table prints as its number and name; one that only a needle names prints
// as the bare number.
std::string Describe(uint32_t token) {
    const KnownVariable* known = FindKnownVariable(token);
    return std::to_string(token) + (known ? std::string(" (") + known->name + ")" : "");
}

// After drawing: each gauge that faulted, named by its line, and the status that says so.
int ReportFaults(const Panel& panel, int written) {
    bool any = false;
    for (const PanelGauge& gauge : panel.gauges())
        if (gauge.stopped()) {
            // The loop goes on after the first stopped gauge, so that each of them gets its own
            // line.
            any = true;
            std::fprintf(stderr, "gauge-panel: %s faulted and was stopped (marked on the picture): %s\n",
                         gauge.label.c_str(), gauge.drawing->fault()->Describe().c_str());
        }
    // A fault outranks the status passed in: both callers come here after the file is written, and
    // 3 tells a script that the picture exists but shows a stopped gauge.
    return any ? kExitGaugeFaulted : written;
}

// Draws the panel once per entry of the frame times and adds each picture to the file before
// drawing the next, so the pictures are not all held in memory. The times and delays run side by
// side and are read with the same index.
int WriteAnimation(Panel& panel, const PanelRequest& request, const Scenario& scenario) {
    std::vector<double> times = FrameTimes(scenario, request.fps);
    std::vector<std::pair<uint16_t, uint16_t>> delays = FrameDelays(times, request.fps);
    AnimatedPngFile file;
    std::string error;
    for (size_t i = 0; i < times.size(); ++i) {
        // Each frame starts again from the --set values and lays the scenario's over them: with
        // --set 74=1 and a scenario that gives 74 the value 5 at this time, the gauges are drawn
        // with 5.
        std::map<uint32_t, double> values = request.values;
        for (const auto& [token, value] : scenario.ValuesAt(times[i])) values[token] = value;
        panel.Draw(values);
        AnimationFrame frame;
        frame.picture = panel.Stacked();
        frame.delay_num = delays[i].first;
        frame.delay_den = delays[i].second;
        // Begin needs the picture's size, which is known only once the first frame is drawn. The
        // order of the conditions matters: the first frame is added as well, but only after Begin
        // has succeeded.
        if ((i == 0 && !file.Begin(request.output, frame.picture.width, frame.picture.height,
                                   uint32_t(times.size()), error)) ||
            !file.Add(frame, error))
            return Fail(kExitCannotDraw, error);
        // Long animations say how far they are, about every tenth of the way.
        size_t done = i + 1;
        // Compares whole tenths before and after this frame. Of 50 frames, done = 5 gives 1
        // against 0 and prints; done = 6 gives 1 against 1 and stays quiet.
        if (times.size() >= 50 && (done * 10 / times.size() != i * 10 / times.size() || done == times.size()))
            std::fprintf(stderr, "gauge-panel: drawn %zu of %zu frames\n", done, times.size());
    }
    if (!file.Commit(error)) return Fail(kExitCannotDraw, error);
    Picture last = panel.Stacked();
    std::printf("gauge-panel: wrote %s (%d x %d, %zu frames at %d per second, %g s)\n",
                request.output.c_str(), last.width, last.height, times.size(), request.fps,
                scenario.end() - scenario.start());
    return ReportFaults(panel, kExitWritten);
}

int DrawPanel(const std::vector<std::string>& args) {
    bool output_given = false, help = false;
    for (const std::string& arg : args) {
        output_given = output_given || arg == "-o" || arg == "--output";
        help = help || arg == "-h" || arg == "--help";
    }
    // Decided before any parsing, because the workbench has options of its own that the strict
    // parser here would refuse. An empty command line goes on to the parser instead, which answers
    // that no panel file is given.
    if (!output_given && !help && !args.empty()) return OpenLive(args);

    PanelRequest request;
    std::string error;
    if (!ParsePanelCommandLine(args, request, error)) return Fail(kExitUsage, error);
    if (request.help) {
        std::fputs(kPanelUsage, stdout);
        return kExitWritten;
    }
    Scenario scenario;
    if (!request.scenario.empty()) {
        if (!LoadScenario(request.scenario, scenario, error)) return Fail(kExitUsage, error);
        // Tested before the frame times are worked out. 10000 s at 10 frames per second gives
        // 100000 and is refused; 9999 s gives 99990 and passes.
        if ((scenario.end() - scenario.start()) * request.fps >= kMostAnimationFrames)
            return Fail(kExitUsage, request.scenario + " at --fps " + std::to_string(request.fps) +
                                        " would be more than " + std::to_string(kMostAnimationFrames) +
                                        " frames: lower --fps or shorten the scenario");
    }

    Panel panel;
    // Set ahead of Open, because the usage promises this control word for every callback and a
    // module can already fault while it starts.
    panel.SetControlWord(request.control_word);
    if (!panel.Open(request.panel, request.gauges, LoadModuleAsIs, error))
        return Fail(panel.module_at_fault() ? kExitCannotDraw : kExitUsage, error);
    for (const std::string& warning : panel.warnings()) std::fprintf(stderr, "gauge-panel: %s\n", warning.c_str());

    // Tokens this host knows, or that a needle of the panel names: anything else is a slip.
    std::set<uint32_t> needles = panel.needle_tokens();
    // Checked after Open, since the needles' tokens come from the loaded modules, and before Draw,
    // so a mistyped token ends the run with status 2 and no picture. For a scenario, the message
    // also names the file and line.
    auto unknown = [&](uint32_t token, const std::string& where) {
        return Fail(kExitUsage, "unknown host variable token " + std::to_string(token) + where +
                                    ": this host knows\n" + DescribeKnownVariables() +
                                    "and the tokens the panel's needles name");
    };
    for (const auto& [token, value] : request.values)
        if (!FindKnownVariable(token) && !needles.count(token)) return unknown(token, "");
    for (const ScenarioLine& line : scenario.lines)
        for (const auto& [token, value] : line.settings)
            if (!FindKnownVariable(token) && !needles.count(token))
                return unknown(token, " in " + request.scenario + ":" + std::to_string(line.line_number));

    if (!request.scenario.empty()) return WriteAnimation(panel, request, scenario);

    panel.Draw(request.values);
    // Known only after Draw. A value that no gauge read is worth a note but is no error: the exit
    // status stays as it is.
    std::set<uint32_t> read = panel.tokens_read();
    for (const auto& [token, value] : request.values)
        if (!read.count(token))
            std::fprintf(stderr, "gauge-panel: note: no gauge of the panel read token %s\n", Describe(token).c_str());
    Picture picture = panel.Stacked();
    if (!SavePngAtomically(picture, request.output, error)) return Fail(kExitCannotDraw, error);
    std::printf("gauge-panel: wrote %s (%d x %d, %zu gauges)\n", request.output.c_str(), picture.width,
                picture.height, panel.gauges().size());
    return ReportFaults(panel, kExitWritten);
}
}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!InOwnConsoleWindow()) return DrawPanel(args);
    // Started from Explorer: a double-click shows how to use it rather than a complaint, and the
    // window stays open until a key, whatever ran.
    int status = kExitUsage;
    // Without arguments the status keeps its starting value of 2. A file dropped on the program in
    // Explorer arrives as an argument and, with no -o, opens the live panel.
    if (args.empty()) {
        std::fputs(kPanelUsage, stdout);
        std::fputs(kRunFromCommandPrompt, stdout);
    } else {
        status = DrawPanel(args);
    }
    HoldOwnConsoleWindow();
    return status;
}
