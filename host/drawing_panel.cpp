#include "drawing_panel.h"

#include <algorithm>

#include "drawing_needle.h"
#include "drawing_scale.h"
#include "drawing_variables.h"

namespace {

// Every live gauge of the process, in the order they came to life.
std::vector<DrawingPanel*>& LivePanels() {
    static std::vector<DrawingPanel*> panels;
    return panels;
}

// The gauge the host is calling into, innermost first: a service called back from inside that call
// may belong to it.
std::vector<DrawingPanel*>& CallsUnderWay() {
    static std::vector<DrawingPanel*> calls;
    return calls;
}

// What the host stores into a static image's image_ref: the element's number in the installed
// chain, counted from 1, so it is never zero.
constexpr uint32_t kFirstImageRef = 1;

// The service routines: each finds its gauge from what it is handed. One the host cannot place
// (a record in no live gauge's module) is refused with 0 and changes nothing.
uint32_t HOST_CALL QueryElements(ElementHeader* first) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::QueryElements);
    return uint32_t(ChainFrom(first).size());
}
uint32_t HOST_CALL InstallElements(ElementHeader* first, uint32_t) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::InstallElements);
    return panel->Install(first);
}
uint32_t HOST_CALL InitializeElements(ElementHeader* first) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::InitializeElements);
    return 1;
}
uint32_t HOST_CALL UpdateElements(ElementHeader* first) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::UpdateElements);
    return panel->Update();
}
uint32_t HOST_CALL GenerateElements(ElementHeader* first, uint32_t) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::GenerateElements);
    return 1;
}
uint32_t HOST_CALL DrawElements(ElementHeader* first) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::DrawElements);
    return panel->Draw();
}
uint32_t HOST_CALL KillElements(ElementHeader* first) {
    DrawingPanel* panel = DrawingPanel::Serving(first);
    if (!panel) return 0;
    panel->Count(Service::KillElements);
    return panel->Kill();
}
// The mouse services are handed the gauge's header too, which names the gauge outright.
DrawingPanel* ServingMouse(MouseRect* rects, GaugeHeader* header) {
    DrawingPanel* panel = DrawingPanel::Serving(header);
    return panel ? panel : DrawingPanel::Serving(rects);
}
uint32_t HOST_CALL InstallMouseRects(MouseRect* rects, GaugeHeader* header, uint32_t) {
    DrawingPanel* panel = ServingMouse(rects, header);
    if (!panel) return 0;
    panel->Count(Service::InstallMouseRects);
    panel->InstallMouse(rects);
    return 1;
}
uint32_t HOST_CALL RegisterMouseRects(MouseRect* rects, GaugeHeader* header) {
    DrawingPanel* panel = ServingMouse(rects, header);
    if (!panel) return 0;
    panel->Count(Service::RegisterMouseRects);
    panel->RegisterMouse(rects);
    return 1;
}
uint32_t HOST_CALL UnregisterMouseRects(MouseRect* rects, GaugeHeader* header) {
    DrawingPanel* panel = ServingMouse(rects, header);
    if (!panel) return 0;
    panel->Count(Service::UnregisterMouseRects);
    panel->UnregisterMouse();
    return 1;
}
uint32_t HOST_CALL InitializeVariable(HostVariable* variable) {
    DrawingPanel* panel = DrawingPanel::Serving(variable);
    if (!panel) return 0;
    panel->Count(Service::InitializeVariable);
    panel->WriteValue(variable);
    return 1;
}
uint32_t HOST_CALL RefreshVariable(HostVariable* variable) {
    DrawingPanel* panel = DrawingPanel::Serving(variable);
    if (!panel) return 0;
    panel->Count(Service::RefreshVariable);
    panel->WriteValue(variable);
    return 1;
}

PanelServices& ServiceTable() {
    static PanelServices table = [] {
    PanelServices table{};
    table.QueryElements = QueryElements;
    table.InstallElements = InstallElements;
    table.InitializeElements = InitializeElements;
    table.UpdateElements = UpdateElements;
    table.GenerateElements = GenerateElements;
    table.DrawElements = DrawElements;
    table.KillElements = KillElements;
    table.InstallMouseRects = InstallMouseRects;
    table.RegisterMouseRects = RegisterMouseRects;
    table.UnregisterMouseRects = UnregisterMouseRects;
    table.InitializeVariable = InitializeVariable;
    table.RefreshVariable = RefreshVariable;
    return table;
    }();
    return table;
}

uint16_t ControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word) : : "memory");
    return word;
}
void LoadControlWord(uint16_t word) { asm volatile("fldcw %0" : : "m"(word) : "memory"); }

const char* KindName(uint32_t kind) {
    switch (kind) {
        case kStaticImage: return "static image";
        case kNeedle: return "needle";
        case kString: return "string";
        default: return "element of unknown kind";
    }
}

// An element by its place in the installed chain, counted from 1, and what it shows:
// "element 4 (needle, bitmap 8192)", "element 2 (string at (84, 88))".
std::string ElementPlace(const ElementHeader& element, size_t index) {
    std::string place = "element " + std::to_string(index + 1) + " (" + KindName(element.kind);
    if (element.kind == kString)
        place += " at (" + std::to_string(element.position.x) + ", " +
                 std::to_string(element.position.y) + ")";
    else
        place += ", bitmap " + std::to_string(element.resource_id);
    return place + ")";
}

// The canvas covers (0, 0) to the far corner of every static image and text box.
SIZE CanvasSize(const std::vector<ElementState>& elements) {
    SIZE size = {1, 1};
    for (const ElementState& state : elements) {
        const ElementHeader& e = *state.element;
        PixelPair extent = {0, 0};
        if (e.kind == kStaticImage) extent = {state.bitmap.width, state.bitmap.height};
        if (e.kind == kString) {
            const BoxSize& box = reinterpret_cast<const StringElement&>(e).box;
            extent = {box.width, box.height};
        }
        size.cx = std::max<LONG>(size.cx, e.position.x + extent.x);
        size.cy = std::max<LONG>(size.cy, e.position.y + extent.y);
    }
    return size;
}

}  // namespace

std::vector<ElementHeader*> ChainFrom(ElementHeader* first, size_t limit) {
    std::vector<ElementHeader*> chain;
    std::vector<ElementHeader*> pending = {first};  // a stack: the next element to visit on top
    while (!pending.empty() && chain.size() < limit) {
        ElementHeader* element = pending.back();
        pending.pop_back();
        if (!element) continue;
        chain.push_back(element);
        std::vector<ElementHeader*> following;
        for (ElementHeader** entry = element->next_list ? &element->next_list->element : nullptr;
             entry && *entry && following.size() < limit; ++entry)
            following.push_back(*entry);
        pending.insert(pending.end(), following.rbegin(), following.rend());
    }
    return chain;
}

DrawingPanel::DrawingPanel(const GaugeModule& module) : module_(module) {
    LivePanels().push_back(this);
}

DrawingPanel::~DrawingPanel() {
    std::vector<DrawingPanel*>& live = LivePanels();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

PanelServices* DrawingPanel::services() { return &ServiceTable(); }

DrawingPanel* DrawingPanel::Serving(const void* record) {
    std::vector<DrawingPanel*> candidates;
    for (DrawingPanel* panel : LivePanels())
        if (panel->module_.holds(record, 1)) candidates.push_back(panel);
    if (candidates.size() <= 1) return candidates.empty() ? nullptr : candidates.front();
    // Several gauges of one module are live: the record is one of theirs.
    for (DrawingPanel* panel : candidates) {
        if (panel->gauge_ == record) return panel;
        for (const ElementState& state : panel->elements_)
            if (state.element == record) return panel;
    }
    for (DrawingPanel* panel : candidates)
        if (panel->gauge_ && panel->gauge_->top_elements &&
            panel->module_.holds(panel->gauge_->top_elements, sizeof(ElementList)) &&
            panel->gauge_->top_elements->element == record)
            return panel;
    // A stand-alone variable belongs to the module, not to one of its gauges: it serves the gauge
    // the host is calling into.
    for (auto call = CallsUnderWay().rbegin(); call != CallsUnderWay().rend(); ++call)
        if (std::find(candidates.begin(), candidates.end(), *call) != candidates.end()) return *call;
    return candidates.front();
}

void DrawingPanel::set_gauge(const GaugeHeader& gauge) {
    gauge_ = &gauge;
    std::string name;
    for (const char* c = gauge.gauge_name; c && *c && name.size() < 64; ++c) name += *c;
    gauge_label_ = "gauge \"" + name + "\"";
}

bool DrawingPanel::CallModule(const std::string& where, const std::function<void()>& call) {
    if (fault_) return false;
    Fault fault;
    CallsUnderWay().push_back(this);
    bool returned = GuardedCall(module_, where, call, fault);
    CallsUnderWay().pop_back();
    if (returned) return true;
    fault_ = fault;
    return false;
}

double DrawingPanel::VariableValue(uint32_t token) const {
    auto found = variables.find(token);
    if (found != variables.end()) return found->second;
    const KnownVariable* known = FindKnownVariable(token);
    return known ? known->initial_value : 0.0;
}

const ElementState* DrawingPanel::state_of(const ElementHeader* element) const {
    for (const ElementState& state : elements_)
        if (state.element == element) return &state;
    return nullptr;
}

void DrawingPanel::WriteValue(HostVariable* variable) {
    tokens_used_.insert(variable->token);
    variable->value = VariableValue(variable->token);
}

uint32_t DrawingPanel::Install(ElementHeader* first) {
    constexpr size_t kLimit = 64;
    std::vector<ElementHeader*> chain = ChainFrom(first, kLimit + 1);
    if (chain.size() > kLimit) {
        problems_.push_back("the element chain has more than " + std::to_string(kLimit) +
                            " elements (does it loop?)");
        chain.resize(kLimit);
    }
    // Sized once: the module keeps pointers into the text buffers until KillElements.
    elements_.assign(chain.size(), ElementState{});
    for (size_t i = 0; i < chain.size(); ++i) {
        ElementState& state = elements_[i];
        ElementHeader* element = state.element = chain[i];
        std::string where = "element " + std::to_string(i + 1) + " (" + KindName(element->kind) + ")";
        state.where = gauge_label_ + ": " + ElementPlace(*element, i);
        switch (element->kind) {
            case kStaticImage:
                reinterpret_cast<StaticImageElement*>(element)->image_ref = kFirstImageRef + i;
                [[fallthrough]];
            case kNeedle: {
                std::string error;
                if (!LoadKeyedBitmap(module_.handle(), element->resource_id, state.bitmap, error))
                    problems_.push_back(where + ": " + error);
                if (element->kind == kStaticImage) state.runs = OpaqueRuns(state.bitmap);
                if (element->kind == kNeedle) {
                    tokens_used_.insert(reinterpret_cast<NeedleElement*>(element)->source.token);
                    if (!state.bitmap.pixels.empty()) state.bordered = WithBorder(state.bitmap, kTurnBorder);
                }
                break;
            }
            case kString:
                reinterpret_cast<StringElement*>(element)->text = state.text.data();
                break;
            default:
                problems_.push_back(where + " has kind " + std::to_string(element->kind) +
                                    ", which this host does not draw");
        }
    }
    return 1;
}

bool DrawingPanel::CallCallback(ElementState& state, uint16_t word, double& result) {
    uint16_t host_word = ControlWord();
    // The word is changed inside the guard, so that after a fault the guard puts the host's back.
    auto under_word = [&](auto call) {
        LoadControlWord(word);
        volatile double value = call();
        state.word_after = ControlWord();
        LoadControlWord(host_word);
        result = value;
    };
    if (state.element->kind == kNeedle) {
        auto& needle = *reinterpret_cast<NeedleElement*>(state.element);
        needle.source.value = VariableValue(needle.source.token);
        return CallModule(state.where + ": value callback",
                          [&] { under_word([&] { return needle.value_fn(&needle.source); }); });
    }
    auto& string = *reinterpret_cast<StringElement*>(state.element);
    state.text.fill(0);
    bool returned = CallModule(state.where + ": text callback",
                               [&] { under_word([&] { return string.text_fn(0); }); });
    state.text.back() = 0;  // whatever the callback wrote, the text ends inside the buffer
    return returned;
}

uint32_t DrawingPanel::Update() {
    for (ElementState& state : elements_) {
        if (state.element->kind != kNeedle && state.element->kind != kString) continue;
        // After a fault nothing more of the module is called; the life ends.
        if (!CallCallback(state, callback_control_word, state.value)) return 1;
        if (state.element->kind == kNeedle)
            state.turn = NeedleTurn(*reinterpret_cast<NeedleElement*>(state.element), state.value);
    }
    return 1;
}

std::optional<std::vector<std::optional<double>>> DrawingPanel::CallbackResultsUnder(uint16_t word) {
    std::vector<std::optional<double>> results(elements_.size());
    counting_ = false;
    for (size_t i = 0; i < elements_.size(); ++i) {
        ElementState& state = elements_[i];
        if (state.element->kind != kNeedle && state.element->kind != kString) continue;
        // The text and word of the frame on screen stay.
        std::array<char, ElementState::kTextCapacity> text = state.text;
        uint16_t word_after = state.word_after;
        double result = 0;
        bool returned = CallCallback(state, word, result);
        state.text = text;
        state.word_after = word_after;
        if (!returned) {
            counting_ = true;
            return std::nullopt;
        }
        results[i] = result;
    }
    counting_ = true;
    return results;
}

SIZE DrawingPanel::own_size() const { return CanvasSize(elements_); }

namespace {

// A static image laid at (position times the scale) on a canvas of `size`, scaled; a face shrunk to
// less than half first halved until it is not, so that every pixel of it still counts.
CanvasLayer ScaledImage(const KeyedBitmap& bitmap, PixelPair position, double scale_x, double scale_y, SIZE size) {
    std::vector<uint32_t> pixels = bitmap.pixels;
    int width = bitmap.width, height = bitmap.height;
    double x = position.x * scale_x, y = position.y * scale_y;
    // The scale from what is left of the bitmap to the size it is laid at: below a half, halve it.
    while ((scale_x * bitmap.width / width < 0.5 && width > 1) || (scale_y * bitmap.height / height < 0.5 && height > 1))
        pixels = HalvedPremultiplied(pixels, width, height);
    Canvas laid(size.cx, size.cy);
    laid.DrawScaled(pixels.data(), width, height, x, y, scale_x * bitmap.width / width,
                    scale_y * bitmap.height / height);
    return laid.Layer();
}

}  // namespace

uint32_t DrawingPanel::Draw() {
    SIZE own = CanvasSize(elements_);
    bool scaled = draw_size_.cx > 0 && draw_size_.cy > 0 && (draw_size_.cx != own.cx || draw_size_.cy != own.cy);
    SIZE size = scaled ? draw_size_ : own;
    double scale_x = double(size.cx) / own.cx, scale_y = double(size.cy) / own.cy;
    if (canvas_ && canvas_->width() == size.cx && canvas_->height() == size.cy) canvas_->Clear();
    else canvas_ = std::make_unique<Canvas>(size.cx, size.cy);
    Canvas& canvas = *canvas_;
    for (ElementState& state : elements_) {
        const ElementHeader& element = *state.element;
        if (!draw_only.empty() && !draw_only.count(&element)) continue;
        bool has_bitmap = !state.bitmap.pixels.empty();
        if (element.kind == kStaticImage && has_bitmap) {
            if (!scaled) {
                canvas.DrawImage(state.bitmap, state.runs, element.position);
                continue;
            }
            if (state.scaled.width != size.cx || state.scaled.height != size.cy)
                state.scaled = ScaledImage(state.bitmap, element.position, scale_x, scale_y, size);
            canvas.DrawLayer(state.scaled);
        } else if (element.kind == kNeedle && has_bitmap) {
            canvas.DrawTurned(state.bordered, element.pivot, element.position, state.turn, scale_x, scale_y);
        } else if (element.kind == kString) {
            const auto& string = reinterpret_cast<const StringElement&>(element);
            // The font fits the box to char_count characters, so it is made once; a box sized to
            // its text (char_count 0) needs it made for each text.
            if (!state.font || string.char_count == 0)
                state.font = std::shared_ptr<void>(CreateBoxFont(canvas.dc(), string, state.text.data()),
                                                   [](void* font) { DeleteObject(HGDIOBJ(font)); });
            if (!scaled) {
                canvas.DrawTextBox(string, state.text.data(), HFONT(state.font.get()));
                continue;
            }
            // Drawn at its own size on a canvas of its own, then scaled with the gauge.
            int width = std::max(1, string.box.width), height = std::max(1, string.box.height);
            if (!state.box || state.box->width() != width || state.box->height() != height)
                state.box = std::make_shared<Canvas>(width, height);
            else state.box->Clear();
            state.box->DrawTextBox(string, state.text.data(), HFONT(state.font.get()), element.position);
            canvas.DrawScaled(state.box->bits(), width, height, element.position.x * scale_x,
                              element.position.y * scale_y, scale_x, scale_y);
        }
    }
    canvas.ReadInto(picture_);
    ++draw_count_;
    return 1;
}

uint32_t DrawingPanel::Kill() {
    // The buffers go with the host's state; the records must not keep pointing at them.
    for (ElementState& state : elements_)
        if (state.element->kind == kString) reinterpret_cast<StringElement*>(state.element)->text = nullptr;
    elements_.clear();
    return 1;
}
