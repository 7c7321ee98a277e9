// PanelServices: the host's table of services, slot n at byte offset 4*n. The module calls the
// twelve slots named below and no other; the unnamed slots are the host's.
#pragma once

#include "host_variable.h"

struct ElementHeader;
struct MouseRect;
struct GaugeHeader;

using ElementService = uint32_t(HOST_CALL*)(ElementHeader* first);
using ElementServiceWithWord = uint32_t(HOST_CALL*)(ElementHeader* first, uint32_t word);
using MouseRectService = uint32_t(HOST_CALL*)(MouseRect* rects, GaugeHeader* header);
using MouseRectInstallService = uint32_t(HOST_CALL*)(MouseRect* rects, GaugeHeader* header,
                                                     uint32_t image_ref_plus_4);
using VariableService = uint32_t(HOST_CALL*)(HostVariable* variable);

#pragma pack(push, 4)
struct PanelServices {
    void* slots_0_to_23[24];
    ElementService QueryElements;                  // slot 24
    ElementServiceWithWord InstallElements;        // slot 25; sets the background's image_ref
    ElementService InitializeElements;             // slot 26
    ElementService UpdateElements;                 // slot 27
    ElementServiceWithWord GenerateElements;       // slot 28
    ElementService DrawElements;                   // slot 29
    void* slot_30;
    ElementService KillElements;                   // slot 31
    MouseRectInstallService InstallMouseRects;     // slot 32
    MouseRectService RegisterMouseRects;           // slot 33
    MouseRectService UnregisterMouseRects;         // slot 34
    void* slots_35_to_37[3];
    VariableService InitializeVariable;            // slot 38
    void* slot_39;
    VariableService RefreshVariable;               // slot 40; the variable's value is current after it
};
#pragma pack(pop)
RECORD_SIZE(PanelServices, 41 * 4);
FIELD_AT(PanelServices, QueryElements, 0x60);
FIELD_AT(PanelServices, InstallElements, 0x64);
FIELD_AT(PanelServices, InitializeElements, 0x68);
FIELD_AT(PanelServices, UpdateElements, 0x6c);
FIELD_AT(PanelServices, GenerateElements, 0x70);
FIELD_AT(PanelServices, DrawElements, 0x74);
FIELD_AT(PanelServices, KillElements, 0x7c);
FIELD_AT(PanelServices, InstallMouseRects, 0x80);
FIELD_AT(PanelServices, RegisterMouseRects, 0x84);
FIELD_AT(PanelServices, UnregisterMouseRects, 0x88);
FIELD_AT(PanelServices, InitializeVariable, 0x98);
FIELD_AT(PanelServices, RefreshVariable, 0xa0);
