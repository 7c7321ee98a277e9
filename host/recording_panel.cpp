/*
 * Plain routines with the host's calling convention fill the service table, and each forwards its
 * arguments as 32-bit words to the panel that live_panel points to. Record logs the call, runs the
 * hook if one is set, and returns the result configured for that service. The routines get no
 * context argument, so the file-level pointer is their only way to reach the panel, and a panel
 * must be alive whenever a module calls through the table. The Describe functions turn the log
 * into text.
 */
#include "recording_panel.h"

#include <cstdio>

namespace {

RecordingPanel* live_panel = nullptr;

// Keeps the low 32 bits of the address, which is the whole pointer in a 32-bit build.
uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

uint32_t HOST_CALL QueryElements(ElementHeader* first) {
    return live_panel->Record(Service::QueryElements, {Word(first)});
}
uint32_t HOST_CALL InstallElements(ElementHeader* first, uint32_t word) {
    // The host stores its own word into the static image it installs.
    if (first->kind == kStaticImage)
        reinterpret_cast<StaticImageElement*>(first)->image_ref = live_panel->image_ref;
    // Recorded after the write above, so an after_call hook already sees the stored image_ref.
    // Only the element handed in is looked at, not the rest of its chain.
    return live_panel->Record(Service::InstallElements, {Word(first), word});
}
uint32_t HOST_CALL InitializeElements(ElementHeader* first) {
    return live_panel->Record(Service::InitializeElements, {Word(first)});
}
uint32_t HOST_CALL UpdateElements(ElementHeader* first) {
    return live_panel->Record(Service::UpdateElements, {Word(first)});
}
uint32_t HOST_CALL GenerateElements(ElementHeader* first, uint32_t word) {
    return live_panel->Record(Service::GenerateElements, {Word(first), word});
}
uint32_t HOST_CALL DrawElements(ElementHeader* first) {
    return live_panel->Record(Service::DrawElements, {Word(first)});
}
uint32_t HOST_CALL KillElements(ElementHeader* first) {
    return live_panel->Record(Service::KillElements, {Word(first)});
}
uint32_t HOST_CALL InstallMouseRects(MouseRect* rects, GaugeHeader* header, uint32_t word) {
    return live_panel->Record(Service::InstallMouseRects, {Word(rects), Word(header), word});
}
uint32_t HOST_CALL RegisterMouseRects(MouseRect* rects, GaugeHeader* header) {
    return live_panel->Record(Service::RegisterMouseRects, {Word(rects), Word(header)});
}
uint32_t HOST_CALL UnregisterMouseRects(MouseRect* rects, GaugeHeader* header) {
    return live_panel->Record(Service::UnregisterMouseRects, {Word(rects), Word(header)});
}
uint32_t HOST_CALL InitializeVariable(HostVariable* variable) {
    return live_panel->Record(Service::InitializeVariable, {Word(variable)});
}
uint32_t HOST_CALL RefreshVariable(HostVariable* variable) {
    // A token with no entry reads as 0.0; find leaves the map as the test set it, where operator[]
    // would add the token.
    auto found = live_panel->variables.find(variable->token);
    variable->value = found == live_panel->variables.end() ? 0.0 : found->second;
    return live_panel->Record(Service::RefreshVariable, {Word(variable)});
}

}  // namespace

const char* ServiceName(Service service) {
    // Indexed by the enum's value, so the names must stay in the order of Service.
    static const char* const names[] = {
        "QueryElements",      "InstallElements",      "InitializeElements", "UpdateElements",
        "GenerateElements",   "DrawElements",         "KillElements",       "InstallMouseRects",
        "RegisterMouseRects", "UnregisterMouseRects", "InitializeVariable", "RefreshVariable",
    };
    return names[static_cast<int>(service)];
}

std::string Describe(const ServiceCall& call) {
    std::string text = ServiceName(call.service);
    text += "(";
    for (size_t i = 0; i < call.args.size(); ++i) {
        // The longest piece, ", 0x" and eight digits, takes 13 bytes with its terminator.
        char word[16];
        std::snprintf(word, sizeof word, "%s0x%08x", i ? ", " : "", call.args[i]);
        text += word;
    }
    return text + ")";
}

std::string Describe(const std::vector<ServiceCall>& calls) {
    std::string text;
    for (const auto& call : calls) text += "  " + Describe(call) + "\n";
    return text.empty() ? "  (no calls)\n" : text;
}

RecordingPanel::RecordingPanel() {
    // A panel constructed later takes over the services, even those called through an earlier
    // panel's table.
    live_panel = this;
    table_.QueryElements = QueryElements;
    table_.InstallElements = InstallElements;
    table_.InitializeElements = InitializeElements;
    table_.UpdateElements = UpdateElements;
    table_.GenerateElements = GenerateElements;
    table_.DrawElements = DrawElements;
    table_.KillElements = KillElements;
    table_.InstallMouseRects = InstallMouseRects;
    table_.RegisterMouseRects = RegisterMouseRects;
    table_.UnregisterMouseRects = UnregisterMouseRects;
    table_.InitializeVariable = InitializeVariable;
    table_.RefreshVariable = RefreshVariable;
    // Relies on RefreshVariable being the last enumerator. DrawElements, number 5, returns
    // 0xC0DE0005 by default.
    for (int s = 0; s <= static_cast<int>(Service::RefreshVariable); ++s)
        results[static_cast<Service>(s)] = 0xC0DE0000u + static_cast<uint32_t>(s);
}

RecordingPanel::~RecordingPanel() {
    // A panel that has been replaced must not clear the pointer of its successor.
    if (live_panel == this) live_panel = nullptr;
}

uint32_t RecordingPanel::Record(Service service, std::vector<uint32_t> args) {
    calls.push_back({service, std::move(args)});
    // The hook's reference points into calls, so it holds only until another call is recorded.
    if (after_call) after_call(*this, calls.back());
    // Read after the hook, which can therefore still change what this call returns. A service
    // erased from the map returns 0.
    return results[service];
}
