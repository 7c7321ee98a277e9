#include "noop_panel.h"

namespace {

// One routine per service shape: under the standard calling convention the callee removes the
// arguments, so each service must take exactly the words the module pushes.
uint32_t HOST_CALL Element(ElementHeader*) { return 0; }
uint32_t HOST_CALL ElementWithWord(ElementHeader*, uint32_t) { return 0; }
uint32_t HOST_CALL Mouse(MouseRect*, GaugeHeader*) { return 0; }
uint32_t HOST_CALL MouseInstall(MouseRect*, GaugeHeader*, uint32_t) { return 0; }
uint32_t HOST_CALL Variable(HostVariable*) { return 0; }

PanelServices table = {
    .slots_0_to_23 = {},
    .QueryElements = Element,
    .InstallElements = ElementWithWord,
    .InitializeElements = Element,
    .UpdateElements = Element,
    .GenerateElements = ElementWithWord,
    .DrawElements = Element,
    .slot_30 = nullptr,
    .KillElements = Element,
    .InstallMouseRects = MouseInstall,
    .RegisterMouseRects = Mouse,
    .UnregisterMouseRects = Mouse,
    .slots_35_to_37 = {},
    .InitializeVariable = Variable,
    .slot_39 = nullptr,
    .RefreshVariable = Variable,
};

}  // namespace

PanelServices* NoopPanel() { return &table; }
