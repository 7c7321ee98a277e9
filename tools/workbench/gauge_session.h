// What the workbench shows, kept running across rebuilds: one module's gauge (a panel of one), or a
// whole panel configuration with every gauge it names alive at once. It loads private copies of the
// module files (private_copies.h), checks them as gauge-preview and gauge-panel do, and draws a
// frame at a time on the drawing host. A new build replaces the running one only once it has
// installed cleanly; until then the last good build runs on and the last good picture stays, and
// message() says what is wrong with the new one. A gauge that faults is stopped, and message() says
// where and how; on a panel the others go on, the stopped one's last picture marked. Load() starts
// everything again from the files.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "animated_png.h"
#include "frame_report.h"
#include "mouse_regions.h"
#include "panel.h"
#include "private_copies.h"

class GaugeSession {
public:
    // `original` is the module file, or a panel file (a name ending in .cfg), as the user named it
    // (messages name it so); a panel's modules are looked for in `gauge_folders` first.
    explicit GaugeSession(std::string original, std::vector<std::string> gauge_folders = {});
    ~GaugeSession();
    GaugeSession(const GaugeSession&) = delete;
    GaugeSession& operator=(const GaugeSession&) = delete;

    bool is_panel() const { return is_panel_; }

    // Loads the files as they are now. True when they replaced what ran before (or started the
    // first build); false when they cannot be used, with message() saying why and the last good
    // build, if any, running on.
    bool Load();
    // The files whose change is a rebuild: the module, or the panel file and each module it names.
    std::vector<std::string> watched_files() const;

    // No good build yet / some gauge runs / every gauge faulted.
    enum class State { kWaiting, kRunning, kStopped };
    State state() const;
    // What the user must know, or "" when all is well: why a build cannot be used, or which call
    // faulted. Several lines.
    const std::string& message() const { return message_; }
    // How often Load() has been called, and the time of day it last replaced the build ("14:03:22").
    int loads() const { return loads_; }
    const std::string& loaded_at() const { return loaded_at_; }
    // The private copy the running module was loaded from (a panel's first), and the folder of
    // every copy.
    std::string loaded_from() const;
    const std::string& copies_folder() const { return copies_.folder(); }

    // A module: the gauges of its Linkage, by name, and which one runs; choosing another restarts
    // the module's life on it, and the choice is kept across rebuilds. A panel: its gauges, by line
    // ("tarvik!Altimeter (panel.cfg:14)"), and which one the report and the mouse areas are of.
    std::vector<std::string> gauge_names() const;
    size_t gauge_index() const { return gauge_index_; }
    void ChooseGauge(size_t index);
    // Asked for before the first Load(): the gauge to start with (kept to the module's count).
    void PreferGauge(size_t index) { gauge_index_ = index; }

    // One frame: `values` set, every running gauge updated, generated and drawn, every callback
    // under `word`; for another word than 0x027F, the chosen gauge's callbacks also called once more
    // under 0x027F for the report. False when nothing runs, or a module's one gauge faulted (then
    // message() names the call); a panel draws on with a gauge stopped.
    struct FrameSeconds {
        double gauge = 0;      // the frame on the drawing host: callbacks, drawing, composing
        double reference = 0;  // the callbacks again under 0x027F
    };
    bool DrawFrame(const std::map<uint32_t, double>& values, uint16_t word, FrameReport& report,
                   FrameSeconds* seconds = nullptr);
    // The last picture a good build drew (a panel's windows as one); empty before the first frame.
    const Picture& picture() const { return picture_; }

    // The tokens the running gauges have read: needle sources, variables initialised or refreshed.
    std::set<uint32_t> tokens_read() const;
    // The chosen gauge's mouse regions, in its own pixels, and where the gauge lies in the picture:
    // its place and its own size, so that a view can draw them scaled and moved onto it.
    const std::vector<MouseRegion>& mouse_regions() const { return regions_; }
    const std::string& mouse_problem() const { return mouse_problem_; }
    RECT mouse_place() const;
    SIZE mouse_gauge_size() const;

    // The scenario drawn frame by frame with the running build, as gauge-preview (for a module) or
    // gauge-panel (for a panel) writes it under 0x027F: each frame handed to `sink`. False with
    // `error` when nothing runs, a module's gauge faulted, or the sink refused.
    bool DrawScenario(const Scenario& scenario, int fps, const std::map<uint32_t, double>& base_values,
                      std::optional<uint32_t> panel,
                      const std::function<bool(const AnimationFrame& frame, std::string& error)>& sink,
                      std::string& error, const std::function<void(size_t done, size_t total)>& progress);

private:
    void ReadMouseList();
    // Messages with each private copy's path put back to the original's.
    std::string AsOriginal(std::string text, const std::map<std::string, std::string>& copies) const;
    // The faults of the stopped gauges, said as the user must read them.
    std::string FaultMessage() const;

    std::string original_;
    std::vector<std::string> gauge_folders_;
    bool is_panel_ = false;
    PrivateCopies copies_;
    std::unique_ptr<Panel> panel_;
    std::map<std::string, std::string> copy_of_;  // the running build's copies: copy -> original
    size_t gauge_index_ = 0;
    std::string message_;
    int loads_ = 0;
    std::string loaded_at_;
    Picture picture_;
    std::vector<MouseRegion> regions_;
    std::string mouse_problem_;
};
