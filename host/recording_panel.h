// A stand-in for the host's service table that records every call a module makes, with its
// arguments in order, and plays the host's part where a module relies on it: InstallElements stores
// the background's image_ref, RefreshVariable writes the variable's current value.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "../framework/module_records.h"

enum class Service {
    QueryElements, InstallElements, InitializeElements, UpdateElements, GenerateElements,
    DrawElements, KillElements, InstallMouseRects, RegisterMouseRects, UnregisterMouseRects,
    InitializeVariable, RefreshVariable,
};
const char* ServiceName(Service service);

struct ServiceCall {
    Service service;
    std::vector<uint32_t> args;  // 32-bit words, first argument first
    bool operator==(const ServiceCall&) const = default;
};
std::string Describe(const ServiceCall& call);
std::string Describe(const std::vector<ServiceCall>& calls);

// Only one RecordingPanel is live at a time: the services are plain routines with no context.
class RecordingPanel {
public:
    RecordingPanel();
    ~RecordingPanel();
    RecordingPanel(const RecordingPanel&) = delete;
    RecordingPanel& operator=(const RecordingPanel&) = delete;

    PanelServices* services() { return &table_; }

    std::vector<ServiceCall> calls;

    // What each service returns; distinct defaults so a result passed back is recognisable.
    std::map<Service, uint32_t> results;

    // The value InstallElements stores into the image_ref of the element it is handed.
    uint32_t image_ref = 0x5150A000;

    // Host variable values by token, written into a variable's value by RefreshVariable.
    std::map<uint32_t, double> variables;

    // Runs after every recorded call, e.g. to move the module's services word mid-routine.
    void (*after_call)(RecordingPanel& panel, const ServiceCall& call) = nullptr;

    uint32_t Record(Service service, std::vector<uint32_t> args);

private:
    PanelServices table_{};
};
