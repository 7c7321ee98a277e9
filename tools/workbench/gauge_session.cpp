#include "gauge_session.h"

#include <windows.h>

#include <cstdio>
#include <utility>

#include "drawing_layout_check.h"
#include "wall_clock.h"

namespace {

std::string TimeOfDay() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", now.wHour, now.wMinute, now.wSecond);
    return text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string all;
    for (const std::string& line : lines) all += (all.empty() ? "" : "\n") + line;
    return all;
}

std::string GaugeName(const GaugeHeader& header) {
    std::string name;
    for (const char* c = header.gauge_name; c && *c && name.size() < 64; ++c) name += *c;
    return name;
}

}  // namespace

GaugeSession::GaugeSession(std::string original) : original_(std::move(original)) {}

GaugeSession::~GaugeSession() {
    StopLife();
    module_.reset();  // FreeLibrary, so that the copy can be removed with the folder
}

GaugeSession::State GaugeSession::state() const {
    if (!module_) return State::kWaiting;
    return life_ && !life_->faulted() ? State::kRunning : State::kStopped;
}

std::string GaugeSession::AsOriginal(std::string text, const std::string& copy) const {
    for (size_t at = text.find(copy); !copy.empty() && at != std::string::npos;
         at = text.find(copy, at + original_.size()))
        text.replace(at, copy.size(), original_);
    return text;
}

bool GaugeSession::Load() {
    ++loads_;
    std::string when = TimeOfDay();
    std::string still = module_ ? "\nStill showing the build loaded at " + loaded_at_ + "."
                                : "\nWaiting for a build that can be drawn.";
    auto refuse = [&](const std::string& why) {
        message_ = "The module as written at " + when + " cannot be used: " + why + still;
        return false;
    };

    if (std::string problem = ModuleFileProblem(original_); !problem.empty()) return refuse(problem);
    std::string copy, error;
    if (!copies_.Make(original_, copy, error)) return refuse(error);
    auto module = std::make_unique<GaugeModule>(copy);
    auto discard = [&](const std::string& why) {
        std::string text = AsOriginal(why, copy);
        module.reset();
        copies_.Remove(copy);
        return refuse(text);
    };
    if (!module->loaded()) return discard(module->error());
    if (std::string problem = GaugeLayoutProblem(*module); !problem.empty())
        return discard(original_ + " is not a gauge module this host can draw: " + problem);

    // The drawing host has one panel at a time: the running gauge ends before the new one starts,
    // and starts again if the new one cannot be drawn.
    StopLife();
    size_t gauges = module->gauges().size();
    size_t index = gauge_index_ < gauges ? gauge_index_ : 0;
    auto panel = std::make_unique<DrawingPanel>(*module);
    auto life = std::make_unique<GaugeLife>(*module, *panel, *module->gauges()[index]);
    std::string why;
    if (panel->fault()) why = "it faulted while starting: " + panel->fault()->Describe();
    else if (!panel->problems().empty()) why = "its gauge cannot be drawn:\n" + Joined(panel->problems());
    if (!why.empty()) {
        life.reset();
        panel.reset();
        bool refused = discard(why);
        if (module_) StartLife();
        return refused;
    }

    // The new build runs from here on; the old one's library and copy go.
    std::unique_ptr<GaugeModule> old = std::move(module_);
    module_ = std::move(module);
    panel_ = std::move(panel);
    life_ = std::move(life);
    old.reset();
    if (!copy_.empty()) copies_.Remove(copy_);
    copy_ = copy;
    gauge_index_ = index;
    loaded_at_ = when;
    message_.clear();
    ReadMouseList();
    return true;
}

void GaugeSession::StartLife() {
    StopLife();
    panel_ = std::make_unique<DrawingPanel>(*module_);
    life_ = std::make_unique<GaugeLife>(*module_, *panel_, *module_->gauges()[gauge_index_]);
    if (panel_->fault())
        message_ = AsOriginal(panel_->fault()->Describe(), copy_) +
                   "\nThe gauge is stopped. Reload, or rebuild the module, to start it again.";
    ReadMouseList();
}

void GaugeSession::StopLife() {
    life_.reset();
    panel_.reset();
    regions_.clear();
    mouse_problem_.clear();
}

void GaugeSession::ReadMouseList() {
    regions_.clear();
    mouse_problem_.clear();
    if (!panel_ || !panel_->mouse_rects()) {
        mouse_problem_ = "the gauge registered no mouse list";
        return;
    }
    if (!ReadMouseRegions(*module_, panel_->mouse_rects(), regions_, mouse_problem_))
        mouse_problem_ = "its mouse list cannot be read: " + mouse_problem_;
}

std::vector<std::string> GaugeSession::gauge_names() const {
    std::vector<std::string> names;
    if (module_)
        for (GaugeHeader* header : module_->gauges()) names.push_back(GaugeName(*header));
    return names;
}

void GaugeSession::ChooseGauge(size_t index) {
    if (!module_ || index >= module_->gauges().size() || index == gauge_index_) return;
    gauge_index_ = index;
    message_.clear();
    StartLife();
}

bool GaugeSession::DrawFrame(const std::map<uint32_t, double>& values, uint16_t word,
                             FrameReport& report, FrameSeconds* seconds) {
    if (state() != State::kRunning) return false;
    double start = WallSeconds();
    panel_->callback_control_word = word;
    panel_->ResetServiceCounts();
    Picture picture = life_->Show(values);
    double shown = WallSeconds();
    std::optional<std::vector<std::optional<double>>> reference;
    if (!panel_->fault() && word != kControlWord53Bit)
        reference = panel_->CallbackResultsUnder(kControlWord53Bit);
    if (seconds) *seconds = {shown - start, WallSeconds() - shown};
    if (panel_->fault()) {
        message_ = AsOriginal(panel_->fault()->Describe(), copy_) +
                   "\nThe gauge is stopped; the picture is the last one drawn. Reload, or rebuild "
                   "the module, to start it again.";
        return false;
    }
    picture_ = std::move(picture);
    report = ReportFrame(*panel_, word, reference);
    return true;
}

std::set<uint32_t> GaugeSession::tokens_read() const {
    return panel_ ? panel_->tokens_used() : std::set<uint32_t>{};
}

bool GaugeSession::WithGaugeStopped(
    const std::function<void(const GaugeModule&, const GaugeHeader&)>& work) {
    if (!module_) return false;
    StopLife();
    work(*module_, *module_->gauges()[gauge_index_]);
    StartLife();
    return true;
}
