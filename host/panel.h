// A panel as the simulator holds one: every module its gauge lines name loaded once and bound to the
// one service table, every gauge alive at once in this process, each drawn every frame and laid on
// its window's background at the place and size its line gives.
//
// A gauge that faults stops alone: its last picture stays on the panel, marked, and the others go
// on. One gauge alone is a panel of one (OpenOne): a window of the gauge's own size with nothing
// beneath it.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "drawing_life.h"
#include "drawing_panel.h"
#include "drawing_picture.h"
#include "gauge_module.h"
#include "panel_file.h"

// Loads the module file at `path` for the panel, or says why it cannot be used (null, `error` set).
using ModuleLoader = std::function<std::unique_ptr<GaugeModule>(const std::string& path, std::string& error)>;
// The file as it is: checked, loaded with LoadLibrary, its records checked as gauge-preview checks them.
std::unique_ptr<GaugeModule> LoadModuleAsIs(const std::string& path, std::string& error);
// The library at `load` (the file at `named`, or a copy of it), loaded and its records checked;
// messages name `named`.
std::unique_ptr<GaugeModule> LoadCheckedModule(const std::string& load, const std::string& named, std::string& error);

// Where a panel line's module file is: in each of `folders` in turn, beside the panel file, then in
// the build's modules folder. "" when in none, with `looked` listing where it looked.
std::string FindPanelModule(const std::string& module, const std::string& panel_path,
                            const std::vector<std::string>& folders, std::string& looked);

// The gauge of `module`'s Linkage named `name` (case counts, as it does for the simulator); null,
// with `error` naming the gauges it does list, when there is none.
const GaugeHeader* FindGaugeNamed(const GaugeModule& module, const std::string& name, size_t& index,
                                  std::string& error);
std::string GaugeNameOf(const GaugeHeader& header);

struct PanelGauge {
    PanelGaugeLine line;        // line 0 for a panel of one
    size_t window = 0;          // which of the panel's windows it is on
    std::string module_path;    // the file its module was loaded from
    size_t gauge_index = 0;     // which of its module's Linkage gauges it is
    const GaugeModule* module = nullptr;
    const GaugeHeader* header = nullptr;
    std::unique_ptr<DrawingPanel> drawing;
    std::unique_ptr<GaugeLife> life;
    RECT place{};               // where it is laid on its window
    // The last picture it drew whole, at its own size: a fault stops a frame before its drawing.
    const Picture& picture() const { return drawing->picture(); }
    bool stopped() const { return drawing && drawing->fault().has_value(); }
    // "tarvik!Altimeter (panel.cfg:4)", or the gauge's name alone in a panel of one.
    std::string label;
};

struct PanelWindow {
    std::string name;       // "Window00"
    Picture background;     // opaque; none in a panel of one
    int width = 0, height = 0;
    Picture picture;        // as composed at the last frame
};

class Panel {
public:
    static constexpr int kWindowGap = 8;  // between windows in the stacked picture

    Panel();
    ~Panel();
    Panel(const Panel&) = delete;
    Panel& operator=(const Panel&) = delete;

    // Reads the panel file at `path`, loads each module it names once (through `loader`) and starts
    // every gauge (install, initialise): Draw draws them. False with `error` naming the file and line
    // when the panel cannot be shown as written, or a module cannot be drawn at all: nothing is then
    // kept alive. A gauge that faults while starting does not stop the panel: it is stopped alone,
    // its place marked.
    bool Open(const std::string& path, const std::vector<std::string>& gauge_folders,
              const ModuleLoader& loader, std::string& error);
    // A panel of one: gauge `index` of the module at `path` (its first, if it has no such gauge), at
    // its own size, nothing beneath it.
    bool OpenOne(const std::string& path, size_t index, const ModuleLoader& loader, std::string& error);
    // A panel of one started again on gauge `index` of the same module; false, changing nothing,
    // when the module has no such gauge. The old gauge's life ends first.
    bool SwitchGauge(size_t index, std::string& error);

    // After Open or OpenOne failed: whether a module was at fault (not a gauge module, faulted while
    // starting, cannot be drawn) rather than what the panel file says.
    bool module_at_fault() const { return module_at_fault_; }

    // Overlaps and other things worth saying that do not stop the panel ("panel.cfg:5: warning: ...").
    const std::vector<std::string>& warnings() const { return warnings_; }

    // One frame: every running gauge updated, generated and drawn with `values`, every window
    // composed. A gauge that faults now keeps its last picture, marked.
    void Draw(const std::map<uint32_t, double>& values);
    // The x87 control word every callback is called with.
    void SetControlWord(uint16_t word);

    const std::vector<PanelWindow>& windows() const { return windows_; }
    std::vector<PanelGauge>& gauges() { return gauges_; }
    const std::vector<PanelGauge>& gauges() const { return gauges_; }
    // Every window of the last frame as one picture, one below the other.
    Picture Stacked() const;
    // Tokens any gauge read: needle sources, variables initialised or refreshed.
    std::set<uint32_t> tokens_read() const;
    // Tokens a needle of any gauge names: the ones the host knows through the records.
    std::set<uint32_t> needle_tokens() const;

private:
    void Close();
    bool StartGauges(std::string& error);
    void Compose(PanelWindow& window, size_t index);

    std::string path_;
    std::map<std::string, std::unique_ptr<GaugeModule>> modules_;  // by the path loaded from
    std::vector<PanelGauge> gauges_;
    std::vector<PanelWindow> windows_;
    std::vector<std::string> warnings_;
    uint16_t control_word_ = kControlWord53Bit;
    bool module_at_fault_ = false;
};

// Lays `gauge` on `window` at its place, and marks it when it has stopped.
void LayGauge(const PanelGauge& gauge, Picture& window);
