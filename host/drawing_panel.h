// A PanelServices that draws: the stand-in host's element services load each element's bitmap from
// the module, keep the needles' values and the texts, and draw the chain into a Picture.
//
//   InstallElements   walks the chain from the element it is handed, loads bitmaps by resource_id,
//                     stores image_ref and hands every text box its buffer (`text`)
//   UpdateElements    brings every needle's `source` up to date and calls its value callback; calls
//                     every text callback
//   DrawElements      draws the chain in link order into picture()
//   KillElements      lets go of everything InstallElements made
//   Initialize/RefreshVariable   write the variable's current value from `variables`
//
// The other services accept their arguments and do nothing. Only one DrawingPanel is live at a
// time: the services are plain routines with no context.
//
// Every call into the module (the callbacks here, the gauge's routines in GaugeLife) goes through
// CallModule, under a guard: a callback that faults is reported by fault() instead of ending the
// program, and after the first fault nothing more of the module is called.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../framework/module_records.h"
#include "drawing_bitmap.h"
#include "drawing_picture.h"
#include "gauge_module.h"
#include "guarded_call.h"

// What the host keeps for one element of an installed chain.
struct ElementState {
    static constexpr size_t kTextCapacity = 256;

    ElementHeader* element = nullptr;
    KeyedBitmap bitmap;                     // empty for a string
    double value = 0.0;                     // the last result of its callback
    double turn = 0.0;                      // needle: degrees the bitmap is turned by
    std::array<char, kTextCapacity> text{}; // string: the buffer the module writes into
    std::string where;                      // "gauge \"Altimeter\": element 4 (needle, bitmap 8192)"
};

class DrawingPanel {
public:
    // `module` is the one whose bitmaps the elements name and whose calls are guarded; it must
    // outlive the panel.
    explicit DrawingPanel(const GaugeModule& module);
    ~DrawingPanel();
    DrawingPanel(const DrawingPanel&) = delete;
    DrawingPanel& operator=(const DrawingPanel&) = delete;

    PanelServices* services() { return &table_; }

    // Variable values by token. A token not here has its known initial value (drawing_variables.h),
    // or 0 if this host does not know it.
    std::map<uint32_t, double> variables;
    double VariableValue(uint32_t token) const;

    // When not empty, DrawElements draws only these elements (still in link order): a test can
    // look at one needle alone.
    std::set<const ElementHeader*> draw_only;

    // What the last DrawElements drew.
    const Picture& picture() const { return picture_; }
    int draw_count() const { return draw_count_; }

    // The installed chain in link order; empty before InstallElements and after KillElements.
    const std::vector<ElementState>& elements() const { return elements_; }
    const ElementState* state_of(const ElementHeader* element) const;

    // Tokens the module asked for: variables it initialised or refreshed, and needle sources.
    const std::set<uint32_t>& tokens_used() const { return tokens_used_; }

    // What went wrong while installing (a bitmap missing, a chain too long); empty when all is well.
    const std::vector<std::string>& problems() const { return problems_; }

    // The gauge whose elements are installed, named in fault descriptions ("gauge \"Altimeter\"").
    void set_gauge(const GaugeHeader& gauge);
    const std::string& gauge_label() const { return gauge_label_; }

    // Runs `call`, a call into the module, under a guard. False when it faulted, or when an earlier
    // call had: after the first fault nothing of the module is called again.
    bool CallModule(const std::string& where, const std::function<void()>& call);
    // The first fault of any call into the module, or nothing.
    const std::optional<Fault>& fault() const { return fault_; }

    // The services' work, called through the table.
    uint32_t Install(ElementHeader* first);
    uint32_t Update();
    uint32_t Draw();
    uint32_t Kill();
    void WriteValue(HostVariable* variable);

private:
    const GaugeModule& module_;
    std::string gauge_label_ = "the gauge";
    std::optional<Fault> fault_;
    PanelServices table_{};
    std::vector<ElementState> elements_;
    std::set<uint32_t> tokens_used_;
    std::vector<std::string> problems_;
    Picture picture_;
    int draw_count_ = 0;
};

// The chain from `first` in link order: each element, then the elements of its next_list. At most
// `limit` elements, so a looping chain ends.
std::vector<ElementHeader*> ChainFrom(ElementHeader* first, size_t limit = 64);
