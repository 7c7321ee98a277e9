/*
 * Owns the running Panel and the private file copies its modules were loaded from, and swaps both
 * together when a new build starts. Load builds a second Panel beside the first and commits it
 * only on success, so a refusal leaves the running state as it was apart from the message and load
 * count. DrawFrame and DrawScenario both drive that one Panel, so each sets the control word
 * before drawing. Fault text passes through AsOriginal, which needs the copy map matching the
 * Panel that produced it. The mouse list is read again whenever the build or the chosen gauge
 * changes.
 */
#include "gauge_session.h"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "drawing_layout_check.h"
#include "panel.h"
#include "wall_clock.h"

namespace {

std::string TimeOfDay() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    return text;
}

// Ignores case, so "PANEL.CFG" is a panel too; the cast to unsigned char keeps tolower defined for
// bytes above 127.
bool EndsWithCfg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string end = path.substr(path.size() - 4);
    for (char& c : end) c = char(tolower(static_cast<unsigned char>(c)));
    return end == ".cfg";
}

}  // namespace

// is_panel_ reads the member original_, not the moved-from parameter; this relies on original_
// being declared first.
GaugeSession::GaugeSession(std::string original, std::vector<std::string> gauge_folders)
    : original_(std::move(original)), gauge_folders_(std::move(gauge_folders)), is_panel_(EndsWithCfg(original_)) {}

GaugeSession::~GaugeSession() {
    panel_.reset();  // the lives end and the libraries are freed, so that the copies can go
}

GaugeSession::State GaugeSession::state() const {
    if (!panel_) return State::kWaiting;
    // One running gauge is enough for kRunning, so a panel counts as stopped only when all its
    // gauges are.
    for (const PanelGauge& gauge : panel_->gauges())
        if (!gauge.stopped()) return State::kRunning;
    return State::kStopped;
}

std::string GaugeSession::loaded_from() const {
    return copy_of_.empty() ? std::string() : copy_of_.begin()->first;
}

// The panel file comes first even before a build has loaded, so correcting it can trigger the
// first successful Load.
std::vector<std::string> GaugeSession::watched_files() const {
    std::vector<std::string> files = {original_};
    if (is_panel_)
        for (const auto& [copy, original] : copy_of_) files.push_back(original);
    return files;
}

std::string GaugeSession::AsOriginal(std::string text, const std::map<std::string, std::string>& copies) const {
    // The search resumes after the inserted text, so an original path that contains the copy's
    // path cannot be replaced endlessly.
    for (const auto& [copy, original] : copies)
        for (size_t at = text.find(copy); at != std::string::npos; at = text.find(copy, at + original.size()))
            text.replace(at, copy.size(), original);
    return text;
}

bool GaugeSession::Load() {
    ++loads_;
    std::string when = TimeOfDay();
    std::string what = is_panel_ ? "The panel" : "The module";
    // Worded from the build running now, before anything is replaced.
    std::string still = panel_ ? "\nStill showing the build loaded at " + loaded_at_ + "."
                               : "\nWaiting for a build that can be drawn.";
    auto refuse = [&](const std::string& why) {
        message_ = what + " as written at " + when + " cannot be used: " + why + still;
        return false;
    };
    // Checked here for a module so that an unusable file is refused before a Panel is made; a
    // panel's modules are checked in the loader.
    if (!is_panel_)
        if (std::string problem = ModuleFileProblem(original_); !problem.empty()) return refuse(problem);

    // Each module from a private copy of its file, checked as gauge-preview checks it.
    std::map<std::string, std::string> copies;
    auto loader = [&](const std::string& path, std::string& error) -> std::unique_ptr<GaugeModule> {
        if (std::string problem = ModuleFileProblem(path); !problem.empty()) {
            error = problem;
            return nullptr;
        }
        std::string copy;
        if (!copies_.Make(path, copy, error)) return nullptr;
        // Recorded before the load is tried, so a copy whose load fails is still in the map and is
        // removed with the others.
        copies[copy] = path;
        return LoadCheckedModule(copy, path, error);
    };
    // The new build starts beside the running one (its modules are other copies, so other libraries)
    // and replaces it only once it has started cleanly.
    auto panel = std::make_unique<Panel>();
    std::string error;
    bool opened = is_panel_ ? panel->Open(original_, gauge_folders_, loader, error)
                            : panel->OpenOne(original_, gauge_index_, loader, error);
    // Only a module is refused for a fault at start. A panel with a faulted gauge is accepted, and
    // FaultMessage names that gauge below.
    if (opened && !is_panel_ && panel->gauges()[0].stopped()) {
        error = "it faulted while starting: " + panel->gauges()[0].drawing->fault()->Describe();
        opened = false;
    }
    if (!opened) {
        std::string why = AsOriginal(error, copies);
        // The Panel goes first: Windows does not delete a file while it is loaded as a library.
        panel.reset();
        for (const auto& [copy, original] : copies) copies_.Remove(copy);
        return refuse(why);
    }

    // The new build runs from here on; the old one's libraries and copies go.
    panel_ = std::move(panel);
    for (const auto& [copy, original] : copy_of_) copies_.Remove(copy);
    copy_of_ = std::move(copies);
    // A panel's choice is kept within the new gauge count: index 5 with three gauges left becomes
    // 2. A module takes the index that OpenOne settled on.
    gauge_index_ = is_panel_ ? std::min(gauge_index_, panel_->gauges().size() - 1) : panel_->gauges()[0].gauge_index;
    loaded_at_ = when;
    // Needs both panel_ and copy_of_ of the new build, so it follows their replacement; it is
    // empty when nothing has stopped.
    message_ = FaultMessage();
    ReadMouseList();
    return true;
}

// Joins one line per stopped gauge, labelled on a panel, and adds the advice once at the end.
// Needs a loaded panel_.
std::string GaugeSession::FaultMessage() const {
    std::string message;
    for (const PanelGauge& gauge : panel_->gauges()) {
        if (!gauge.stopped()) continue;
        std::string fault = AsOriginal(gauge.drawing->fault()->Describe(), copy_of_);
        message += (message.empty() ? "" : "\n") + (is_panel_ ? gauge.label + ": " + fault : fault);
    }
    if (message.empty()) return message;
    if (!is_panel_)
        return message + "\nThe gauge is stopped; the picture is the last one drawn. Reload, or rebuild the "
                         "module, to start it again.";
    return message + "\nA stopped gauge keeps its last picture, marked, while the others go on. Reload, or "
                     "rebuild its module, to start it again.";
}

void GaugeSession::ReadMouseList() {
    regions_.clear();
    mouse_problem_.clear();
    if (!panel_) return;
    // gauge_index_ means two things: the gauge on a panel, or the entry in a module's own list. A
    // module's Panel holds a single gauge, so there the position is 0 whatever the index.
    const PanelGauge& gauge = panel_->gauges()[is_panel_ ? gauge_index_ : 0];
    if (!gauge.drawing || !gauge.drawing->mouse_rects()) {
        mouse_problem_ = "the gauge registered no mouse list";
        return;
    }
    if (!ReadMouseRegions(*gauge.module, gauge.drawing->mouse_rects(), regions_, mouse_problem_))
        mouse_problem_ = "its mouse list cannot be read: " + mouse_problem_;
}

RECT GaugeSession::mouse_place() const {
    if (!panel_) return {0, 0, 0, 0};
    RECT place = panel_->gauges()[is_panel_ ? gauge_index_ : 0].place;
    // On the stacked picture, a window's gauges lie below the windows before it.
    size_t window = panel_->gauges()[is_panel_ ? gauge_index_ : 0].window;
    // A gauge in window 2 is moved down by the heights of windows 0 and 1 plus two gaps.
    int top = 0;
    for (size_t w = 0; w < window; ++w) top += panel_->windows()[w].height + Panel::kWindowGap;
    OffsetRect(&place, 0, top);
    return place;
}

SIZE GaugeSession::mouse_gauge_size() const {
    if (!panel_) return {0, 0};
    const PanelGauge& gauge = panel_->gauges()[is_panel_ ? gauge_index_ : 0];
    return gauge.drawing ? gauge.drawing->own_size() : SIZE{0, 0};
}

std::vector<std::string> GaugeSession::gauge_names() const {
    std::vector<std::string> names;
    if (!panel_) return names;
    if (is_panel_) {
        for (const PanelGauge& gauge : panel_->gauges()) names.push_back(gauge.label);
    } else {
        for (GaugeHeader* header : panel_->gauges()[0].module->gauges()) names.push_back(GaugeNameOf(*header));
    }
    return names;
}

void GaugeSession::ChooseGauge(size_t index) {
    // Choosing the current gauge again does nothing, so it does not restart the module's life.
    if (!panel_ || index == gauge_index_ || index >= gauge_names().size()) return;
    gauge_index_ = index;
    if (!is_panel_) {
        std::string error;
        if (!panel_->SwitchGauge(index, error)) message_ = AsOriginal(error, copy_of_);
        else message_ = FaultMessage();
        if (panel_->gauges()[0].stopped() && message_.empty()) message_ = FaultMessage();
    }
    ReadMouseList();
}

// Draws the frame first, then calls the chosen gauge's callbacks again for the reference, timing
// the two apart. On a false return, picture_ and the caller's report keep their earlier contents.
bool GaugeSession::DrawFrame(const std::map<uint32_t, double>& values, uint16_t word,
                             FrameReport& report, FrameSeconds* seconds) {
    if (state() != State::kRunning) return false;
    double start = WallSeconds();
    panel_->SetControlWord(word);
    // Reset for every gauge, so the report's counts cover this frame and not the ones before.
    for (PanelGauge& gauge : panel_->gauges())
        if (gauge.drawing) gauge.drawing->ResetServiceCounts();
    size_t stopped_before = 0;
    for (const PanelGauge& gauge : panel_->gauges()) stopped_before += gauge.stopped();
    panel_->Draw(values);
    double shown = WallSeconds();
    PanelGauge& chosen = panel_->gauges()[is_panel_ ? gauge_index_ : 0];
    std::optional<std::vector<std::optional<double>>> reference;
    // Skipped when the frame itself ran under this word, as the results would have nothing to be
    // compared with.
    if (!chosen.stopped() && word != kControlWord53Bit)
        reference = chosen.drawing->CallbackResultsUnder(kControlWord53Bit);
    if (seconds) *seconds = {shown - start, WallSeconds() - shown};
    size_t stopped = 0;
    for (const PanelGauge& gauge : panel_->gauges()) stopped += gauge.stopped();
    // The message is rebuilt only when the number of stopped gauges changed, so an earlier message
    // otherwise stays. The count is taken after the reference calls, so it covers both passes.
    if (stopped != stopped_before) message_ = FaultMessage();
    // A module's one gauge that faulted keeps its last picture, unmarked, as the workbench shows it.
    if (!is_panel_ && chosen.stopped()) return false;
    picture_ = panel_->Stacked();
    // On a panel whose chosen gauge has stopped, the picture is still renewed but the report is
    // left as it was.
    if (!chosen.stopped()) report = ReportFrame(*chosen.drawing, word, reference);
    return true;
}

std::set<uint32_t> GaugeSession::tokens_read() const { return panel_ ? panel_->tokens_read() : std::set<uint32_t>{}; }

// Runs the scenario on the live Panel, not on a fresh one, so the gauges carry on from the state
// they are in and keep the state it leaves them in.
bool GaugeSession::DrawScenario(const Scenario& scenario, int fps, const std::map<uint32_t, double>& base_values,
                                std::optional<uint32_t> panel,
                                const std::function<bool(const AnimationFrame& frame, std::string& error)>& sink,
                                std::string& error, const std::function<void(size_t done, size_t total)>& progress) {
    if (state() != State::kRunning) {
        error = "nothing is running to draw it";
        return false;
    }
    std::vector<double> times = FrameTimes(scenario, fps);
    std::vector<std::pair<uint16_t, uint16_t>> delays = FrameDelays(times, fps);
    // As gauge-preview and gauge-panel draw it: under the word Windows starts a program with.
    panel_->SetControlWord(kControlWord53Bit);
    for (size_t i = 0; i < times.size(); ++i) {
        // Starts from the base values at each frame, so a token the scenario gives no value for at
        // this time falls back to its base value, not to the previous frame's.
        std::map<uint32_t, double> values = base_values;
        for (const auto& [token, value] : scenario.ValuesAt(times[i])) values[token] = value;
        panel_->Draw(values);
        // A module's fault ends the drawing, since no other gauge is left to draw; on a panel the
        // frames go on with the stopped gauge.
        if (!is_panel_ && panel_->gauges()[0].stopped()) {
            message_ = FaultMessage();
            error = "the module faulted: " + AsOriginal(panel_->gauges()[0].drawing->fault()->Describe(), copy_of_);
            return false;
        }
        AnimationFrame frame;
        frame.picture = panel ? OnPanel(panel_->Stacked(), *panel) : panel_->Stacked();
        frame.delay_num = delays[i].first;
        frame.delay_den = delays[i].second;
        // The sink fills in error itself; frames it has already taken are not withdrawn.
        if (!sink(frame, error)) return false;
        if (progress) progress(i + 1, times.size());
    }
    // Brings up faults of a panel's gauges that stopped along the way without ending the run.
    message_ = FaultMessage();
    return true;
}
