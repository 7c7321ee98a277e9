// The drawing host's side of one live gauge: what its element services made of the gauge's chain
// (each element's bitmap from the module, the needles' values, the texts) and the gauge drawn into a
// Picture.
//
//   InstallElements   walks the chain from the element it is handed, loads bitmaps by resource_id,
//                     stores image_ref and hands every text box its buffer (`text`)
//   UpdateElements    brings every needle's `source` up to date and calls its value callback; calls
//                     every text callback
//   DrawElements      draws the chain in link order into picture()
//   KillElements      lets go of everything InstallElements made
//   Initialize/RefreshVariable   write the variable's current value from `variables`
//
// The other services accept their arguments and do nothing.
//
// Every module of the process is bound to one service table, and many gauges, of one module or of
// several, may be live at once. The table's routines have no context, so each service finds the
// gauge it serves by itself, from the addresses it is handed: the live gauge whose module's image
// holds the record, and among several gauges of one module the one whose chain (or header) it is.
// Every call into the module (the callbacks here, the gauge's routines in GaugeLife) goes through
// CallModule, under a guard: a callback that faults is reported by fault() instead of ending the
// program, and after the first fault nothing more of the module is called.
#pragma once

#include <windows.h>

#include <array>
#include <functional>
#include <memory>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../framework/module_records.h"
#include "drawing_bitmap.h"
#include "drawing_canvas.h"
#include "drawing_picture.h"
#include "gauge_module.h"
#include "guarded_call.h"
#include "recording_panel.h"

// What the host keeps for one element of an installed chain.
struct ElementState {
    static constexpr size_t kTextCapacity = 256;

    ElementHeader* element = nullptr;
    KeyedBitmap bitmap;                     // empty for a string
    std::vector<OpaqueRun> runs;            // static image: its bitmap's opaque runs
    CanvasLayer scaled;                     // static image: laid at the size the gauge is drawn at
    std::shared_ptr<Canvas> box;            // string, in a scaled gauge: its box drawn alone
    KeyedBitmap bordered;                   // needle: the bitmap WithBorder, as it is turned
    std::shared_ptr<void> font;             // string: the HFONT its box is drawn in, once made
    double value = 0.0;                     // the last result of its callback
    double turn = 0.0;                      // needle: degrees the bitmap is turned by
    std::array<char, kTextCapacity> text{}; // string: the buffer the module writes into
    std::string where;                      // "gauge \"Altimeter\": element 4 (needle, bitmap 8192)"
    uint16_t word_after = 0;                // the x87 control word its callback left behind
};

// The x87 control words a host might call with: Windows' start-up word (53-bit precision), Wine's
// and many C runtimes' (64-bit), and what Direct3D sets unless asked not to (24-bit).
constexpr uint16_t kControlWord53Bit = 0x027F;
constexpr uint16_t kControlWord64Bit = 0x037F;
constexpr uint16_t kControlWord24Bit = 0x007F;

class DrawingPanel {
public:
    // `module` is the one whose bitmaps the elements name and whose calls are guarded; it must
    // outlive the panel.
    explicit DrawingPanel(const GaugeModule& module);
    ~DrawingPanel();
    DrawingPanel(const DrawingPanel&) = delete;
    DrawingPanel& operator=(const DrawingPanel&) = delete;

    // The one service table of the process, which every module is bound to.
    PanelServices* services();

    // Variable values by token. A token not here has its known initial value (drawing_variables.h),
    // or 0 if this host does not know it.
    std::map<uint32_t, double> variables;
    double VariableValue(uint32_t token) const;

    // When not empty, DrawElements draws only these elements (still in link order): a test can
    // look at one needle alone.
    std::set<const ElementHeader*> draw_only;

    // What the last DrawElements drew.
    const Picture& picture() const { return picture_; }
    // The gauge's own size: the canvas of its installed chain at its bitmaps' size.
    SIZE own_size() const;
    // Draws the gauge at `size` rather than its own size, as a panel line with a width asks: every
    // element scaled with it (a face laid once at that size and kept, the needles turned at it, each
    // text box drawn at its own size and then scaled). {0, 0}: its own size again.
    void DrawAtSize(SIZE size) { draw_size_ = size; }
    int draw_count() const { return draw_count_; }

    // The installed chain in link order; empty before InstallElements and after KillElements.
    const std::vector<ElementState>& elements() const { return elements_; }
    const ElementState* state_of(const ElementHeader* element) const;

    // Tokens the module asked for: variables it initialised or refreshed, and needle sources.
    const std::set<uint32_t>& tokens_used() const { return tokens_used_; }

    // The x87 control word every element callback is called with. The host's own word is put back
    // after each callback, so the host's drawing never runs under the gauge's word.
    uint16_t callback_control_word = kControlWord53Bit;

    // Each callback's result for the current variables with its callback called again under `word`,
    // by element index (nothing for a static image). The texts, values and service counts of the
    // frame drawn stay as they were. Nothing when a callback faulted.
    std::optional<std::vector<std::optional<double>>> CallbackResultsUnder(uint16_t word);

    // How often the module called each service since ResetServiceCounts().
    const std::map<Service, int>& service_counts() const { return service_counts_; }
    void ResetServiceCounts() { service_counts_.clear(); }
    void Count(Service service) {
        if (counting_) ++service_counts_[service];
    }

    // The mouse list the gauge registered (InstallMouseRects, then RegisterMouseRects), until it
    // unregisters it; null when none is registered.
    const MouseRect* mouse_rects() const { return registered_ ? mouse_rects_ : nullptr; }
    void InstallMouse(const MouseRect* rects) { mouse_rects_ = rects, registered_ = false; }
    void RegisterMouse(const MouseRect* rects) { registered_ = rects && rects == mouse_rects_; }
    void UnregisterMouse() { registered_ = false; }

    // What went wrong while installing (a bitmap missing, a chain too long); empty when all is well.
    const std::vector<std::string>& problems() const { return problems_; }

    // The gauge whose elements are installed, named in fault descriptions ("gauge \"Altimeter\"").
    void set_gauge(const GaugeHeader& gauge);
    const std::string& gauge_label() const { return gauge_label_; }

    // The live gauge a service handed `record` serves: the one whose module's image holds it;
    // among several gauges of one module, the one whose installed chain holds it, whose header it
    // is, or whose chain starts there; failing those, the one the host is calling into. Null when
    // no live gauge's module holds it.
    static DrawingPanel* Serving(const void* record);
    // The module and gauge this panel serves.
    const GaugeModule& module() const { return module_; }
    const GaugeHeader* gauge() const { return gauge_; }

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
    // Calls the element's value or text callback under `word`; false when it faulted.
    bool CallCallback(ElementState& state, uint16_t word, double& result);

    const GaugeModule& module_;
    const GaugeHeader* gauge_ = nullptr;
    std::string gauge_label_ = "the gauge";
    std::optional<Fault> fault_;
    std::vector<ElementState> elements_;
    std::set<uint32_t> tokens_used_;
    std::vector<std::string> problems_;
    std::unique_ptr<Canvas> canvas_;  // kept from frame to frame while its size holds
    SIZE draw_size_ = {0, 0};
    Picture picture_;
    int draw_count_ = 0;
    std::map<Service, int> service_counts_;
    bool counting_ = true;
    const MouseRect* mouse_rects_ = nullptr;
    bool registered_ = false;
};

// The chain from `first` in link order: each element, then the elements of its next_list. At most
// `limit` elements, so a looping chain ends.
std::vector<ElementHeader*> ChainFrom(ElementHeader* first, size_t limit = 64);
