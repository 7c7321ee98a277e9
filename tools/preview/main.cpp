// gauge-preview: draws a gauge module's gauge with the stand-in host and writes it as a PNG: one
// picture, a captioned contact sheet of several states, or an animation of a scenario. See kUsage
// for the command line.
#include <windows.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "animated_png.h"
#include "command_line.h"
#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "drawing_png.h"
#include "drawing_sheet.h"
#include "drawing_variables.h"
#include "gauge_module.h"
#include "own_console.h"
#include "scenario.h"

namespace {

constexpr int kExitWritten = 0;
constexpr int kExitCannotDraw = 1;
constexpr int kExitUsage = 2;
constexpr uint32_t kSheetPanel = 0x505860;
constexpr int kMostColumnsByDefault = 5;
constexpr long kMostAnimationFrames = 100000;

int Fail(int status, const std::string& message) {
    std::fprintf(stderr, "gauge-preview: %s\n", message.c_str());
    if (status == kExitUsage) std::fprintf(stderr, "(gauge-preview --help shows the usage)\n");
    return status;
}

std::string FileName(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string GaugeName(const GaugeHeader& header) {
    std::string name;
    for (const char* c = header.gauge_name; *c && name.size() < 64; ++c) name += *c;
    return name;
}

std::string Describe(uint32_t token) {
    const KnownVariable* known = FindKnownVariable(token);
    return std::to_string(token) + (known ? std::string(" (") + known->name + ")" : "");
}

// Tokens the gauge's needles name in their sources: known to the host through the records.
std::set<uint32_t> NeedleTokens(const GaugeHeader& header) {
    std::set<uint32_t> tokens;
    for (ElementHeader* element : ChainFrom(header.top_elements->element))
        if (element->kind == kNeedle)
            tokens.insert(reinterpret_cast<NeedleElement*>(element)->source.token);
    return tokens;
}

// "the variables the gauge's needles name (74)", or that it has no needle: a needle record whose kind
// was left out reads as a static image, and then its token is none of these.
std::string NeedleTokensText(const std::set<uint32_t>& tokens) {
    if (tokens.empty()) return "and no variable of the gauge's: none of its elements is a needle";
    std::string text = "and the variables the gauge's needles name (";
    for (uint32_t token : tokens) text += (text.back() == '(' ? "" : ", ") + std::to_string(token);
    return text + ")";
}

std::vector<uint32_t> TokensSet(const PreviewRequest& request) {
    std::vector<uint32_t> tokens;
    for (const auto& [token, value] : request.values) tokens.push_back(token);
    for (const FrameRequest& frame : request.frames)
        for (const auto& [token, value] : frame.values) tokens.push_back(token);
    return tokens;
}

// The scenario drawn as an animated PNG, each frame written as soon as it is drawn.
int WriteAnimation(const GaugeModule& module, const PreviewRequest& request, const Scenario& scenario) {
    size_t total = FrameTimes(scenario, request.fps).size();
    AnimatedPngFile file;
    Picture last;
    auto write = [&](const AnimationFrame& frame, std::string& error) {
        if (last.pixels.empty() && !file.Begin(request.output, frame.picture.width,
                                               frame.picture.height, uint32_t(total), error))
            return false;
        last = frame.picture;
        return file.Add(frame, error);
    };
    // Long animations say how far they are, about every tenth of the way.
    constexpr size_t kFramesWorthTelling = 50;
    auto progress = [&](size_t done, size_t all) {
        if (all >= kFramesWorthTelling && (done * 10 / all != (done - 1) * 10 / all || done == all))
            std::fprintf(stderr, "gauge-preview: drawn %zu of %zu frames\n", done, all);
    };
    std::string error;
    if (!DrawScenario(module, *module.header(), scenario, request.fps, request.values, request.panel,
                      write, error, progress) ||
        !file.Commit(error))
        return Fail(kExitCannotDraw, error);
    std::printf("gauge-preview: wrote %s (%d x %d, %zu frames at %d per second, %g s)\n",
                request.output.c_str(), last.width, last.height, total, request.fps,
                scenario.end() - scenario.start());
    return kExitWritten;
}

// A fault in the module ends the run: nothing is written.
int Faulted(const Fault& fault) {
    return Fail(kExitCannotDraw, "the module faulted: " + fault.Describe());
}

int ListVariables(const GaugeModule& module) {
    DrawingPanel panel(module);
    std::set<uint32_t> used;
    {
        GaugeLife life(module, panel);  // installs and initialises: the gauge names its variables
        used = panel.tokens_used();
    }
    if (panel.fault()) return Faulted(*panel.fault());
    std::printf("host variables this host knows:\n%s", DescribeKnownVariables().c_str());
    std::printf("tokens the gauge %s uses:", GaugeName(*module.header()).c_str());
    for (uint32_t token : used) std::printf(" %s", Describe(token).c_str());
    std::printf("\n");
    return kExitWritten;
}

int Preview(const std::vector<std::string>& args) {
    PreviewRequest request;
    std::string error;
    if (!ParseCommandLine(args, request, error)) return Fail(kExitUsage, error);
    if (request.help) {
        std::fputs(kUsage, stdout);
        return kExitWritten;
    }

    Scenario scenario;
    if (!request.scenario.empty() && !LoadScenario(request.scenario, scenario, error))
        return Fail(kExitUsage, error);
    // More frames than anyone means to watch is a slip (1e6 s written for 1e3 s); the frame times
    // of some such scenarios would not even fit in memory.
    if (!request.scenario.empty() &&
        (scenario.end() - scenario.start()) * request.fps >= kMostAnimationFrames) {
        char frames[32];
        std::snprintf(frames, sizeof frames, "%.0f", (scenario.end() - scenario.start()) * request.fps + 1);
        return Fail(kExitUsage, request.scenario + " at --fps " + std::to_string(request.fps) +
                                    " would be " + frames + " frames, more than " +
                                    std::to_string(kMostAnimationFrames) +
                                    ": lower --fps or shorten the scenario");
    }

    // Messages name the module as the user wrote it, not in the form Windows made of it.
    std::string path = ResolveModulePath(request.module);
    if (std::string problem = ModuleFileProblem(path); !problem.empty())
        return Fail(kExitCannotDraw, problem);
    GaugeModule module(FullPath(path));
    if (!module.loaded()) return Fail(kExitCannotDraw, module.error());
    if (std::string problem = GaugeLayoutProblem(module); !problem.empty())
        return Fail(kExitCannotDraw, path + " is not a gauge module this host can draw: " + problem);
    const GaugeHeader& header = *module.header();

    std::set<uint32_t> needle_tokens = NeedleTokens(header);
    auto unknown = [&](uint32_t token, const std::string& where) {
        return Fail(kExitUsage, "unknown host variable token " + std::to_string(token) + where +
                                    ": this host knows\n" + DescribeKnownVariables() +
                                    NeedleTokensText(needle_tokens));
    };
    for (uint32_t token : TokensSet(request))
        if (!FindKnownVariable(token) && !needle_tokens.count(token)) return unknown(token, "");
    for (const ScenarioLine& line : scenario.lines)
        for (const auto& [token, value] : line.settings)
            if (!FindKnownVariable(token) && !needle_tokens.count(token))
                return unknown(token, " in " + request.scenario + ":" + std::to_string(line.line_number));
    if (request.list_variables) return ListVariables(module);
    if (!request.scenario.empty()) return WriteAnimation(module, request, scenario);

    std::vector<SheetFrame> frames;
    DrawingPanel panel(module);
    {
        GaugeLife life(module, panel);
        if (panel.fault()) return Faulted(*panel.fault());
        if (!panel.problems().empty()) {
            std::string all;
            for (const std::string& problem : panel.problems()) all += "\n  " + problem;
            return Fail(kExitCannotDraw, "the gauge in " + path + " cannot be drawn:" + all);
        }
        std::vector<FrameRequest> states = request.frames;
        if (states.empty()) states.push_back({});
        for (const FrameRequest& state : states) {
            std::map<uint32_t, double> values = request.values;
            for (const auto& [token, value] : state.values) values[token] = value;
            frames.push_back({life.Show(values), state.caption});
            if (panel.fault()) return Faulted(*panel.fault());
        }
    }
    // The end of the life (GaugeKill, ModuleStop) may fault too.
    if (panel.fault()) return Faulted(*panel.fault());
    const std::set<uint32_t>& used = panel.tokens_used();
    std::vector<uint32_t> set_tokens = TokensSet(request);
    for (uint32_t token : std::set<uint32_t>(set_tokens.begin(), set_tokens.end()))
        if (!used.count(token))
            std::fprintf(stderr, "gauge-preview: note: the gauge never read token %s\n",
                         Describe(token).c_str());

    Picture output;
    if (request.frames.empty()) {
        output = request.panel ? OnPanel(frames[0].picture, *request.panel) : frames[0].picture;
    } else {
        int columns = request.columns ? request.columns
                                      : std::min(int(frames.size()), kMostColumnsByDefault);
        std::string title = request.title.empty()
                                ? GaugeName(header) + " (" + FileName(path) + ")"
                                : request.title;
        output = ContactSheet(frames, columns, request.panel.value_or(kSheetPanel), title);
    }
    if (!SavePngAtomically(output, request.output, error)) return Fail(kExitCannotDraw, error);
    std::printf("gauge-preview: wrote %s (%d x %d)\n", request.output.c_str(), output.width,
                output.height);
    return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (!InOwnConsoleWindow()) return Preview(args);
    // Started from Explorer: a double-click shows how to use it rather than a complaint, and the
    // window stays open until a key, whatever ran.
    int status = kExitUsage;
    if (args.empty()) {
        std::fputs(kUsage, stdout);
        std::fputs(kRunFromCommandPrompt, stdout);
    } else {
        status = Preview(args);
    }
    HoldOwnConsoleWindow();
    return status;
}
