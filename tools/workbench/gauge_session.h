// The module the workbench shows, kept running across rebuilds. It loads a private copy of the
// module file (private_copies.h), checks it as gauge-preview does, and lives one of its gauges on
// the drawing host, a frame at a time. A new build replaces the running one only once it has
// installed cleanly; until then the last good build runs on and the last good picture stays, and
// message() says what is wrong with the new one. A gauge that faults is stopped, and message() says
// where and how; Load() starts it again from the file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drawing_life.h"
#include "drawing_panel.h"
#include "frame_report.h"
#include "gauge_module.h"
#include "mouse_regions.h"
#include "private_copies.h"

class GaugeSession {
public:
    // `original` is the module file as the user named it (messages name it so).
    explicit GaugeSession(std::string original);
    ~GaugeSession();
    GaugeSession(const GaugeSession&) = delete;
    GaugeSession& operator=(const GaugeSession&) = delete;

    // Loads the file as it is now. True when it replaced what ran before (or started the first
    // build); false when it cannot be used, with message() saying why and the last good build, if
    // any, running on.
    bool Load();

    enum class State { kWaiting, kRunning, kStopped };  // no good build yet / a gauge runs / faulted
    State state() const;
    // What the user must know, or "" when all is well: why a build cannot be used, or which call
    // faulted. Several lines.
    const std::string& message() const { return message_; }
    // How often Load() has been called, and the time of day it last replaced the build ("14:03:22").
    int loads() const { return loads_; }
    const std::string& loaded_at() const { return loaded_at_; }
    // The private copy the running build was loaded from, and the folder of every copy.
    const std::string& loaded_from() const { return copy_; }
    const std::string& copies_folder() const { return copies_.folder(); }

    // The gauges of the running build's Linkage, by name, and which one runs.
    std::vector<std::string> gauge_names() const;
    size_t gauge_index() const { return gauge_index_; }
    // Restarts the build's life on another of its gauges; the choice is kept across rebuilds.
    void ChooseGauge(size_t index);
    // Asked for before the first Load(): the gauge to start with (kept to the module's count).
    void PreferGauge(size_t index) { gauge_index_ = index; }

    // One frame: `values` set, update, generate and draw, every callback under `word`; for another
    // word than 0x027F, each callback also called once more under 0x027F for the report. False
    // when nothing runs or the gauge faulted (then message() names the call).
    struct FrameSeconds {
        double gauge = 0;      // the frame on the drawing host: callbacks and drawing
        double reference = 0;  // the callbacks again under 0x027F
    };
    bool DrawFrame(const std::map<uint32_t, double>& values, uint16_t word, FrameReport& report,
                   FrameSeconds* seconds = nullptr);
    // The last picture a good build drew; empty before the first frame.
    const Picture& picture() const { return picture_; }

    // The tokens the running gauge has read: needle sources, variables it initialised or refreshed.
    std::set<uint32_t> tokens_read() const;
    // The running gauge's mouse regions; `problem` set when its list cannot be read.
    const std::vector<MouseRegion>& mouse_regions() const { return regions_; }
    const std::string& mouse_problem() const { return mouse_problem_; }

    // Runs `work` with the running gauge's life ended and its module and header handed over (the
    // drawing host has one panel at a time, and `work` may need it); the life starts again after.
    // False, doing nothing, when no good build is loaded.
    bool WithGaugeStopped(const std::function<void(const GaugeModule&, const GaugeHeader&)>& work);

private:
    void StartLife();
    void StopLife();
    void ReadMouseList();
    // `text` with the private copy's path put back to the original's.
    std::string AsOriginal(std::string text, const std::string& copy) const;

    std::string original_;
    PrivateCopies copies_;
    std::string copy_;  // the running build's copy
    std::unique_ptr<GaugeModule> module_;
    std::unique_ptr<DrawingPanel> panel_;
    std::unique_ptr<GaugeLife> life_;
    size_t gauge_index_ = 0;
    std::string message_;
    int loads_ = 0;
    std::string loaded_at_;
    Picture picture_;
    std::vector<MouseRegion> regions_;
    std::string mouse_problem_;
};
