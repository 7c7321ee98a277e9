// The records through which the host meets a module: the exported Linkage and ImportTable, and the
// GaugeHeader that describes the module's one gauge.
#pragma once

#include "element_records.h"
#include "panel_services.h"

using GaugeRoutine = uint32_t(HOST_CALL*)();
using GaugeRoutineWithWord = uint32_t(HOST_CALL*)(uint32_t word);
using ModuleRoutine = void(HOST_CALL*)();

constexpr uint32_t kGaugeLayoutVersion = 610;

#pragma pack(push, 4)
struct GaugeHeader {
    uint32_t layout_version;       // kGaugeLayoutVersion
    const char* gauge_name;
    ElementList* top_elements;     // the list holding the gauge's background
    GaugeRoutine GaugeQuery;
    GaugeRoutineWithWord GaugeInstall;
    GaugeRoutine GaugeInitialize;
    GaugeRoutine GaugeUpdate;
    GaugeRoutineWithWord GaugeGenerate;
    GaugeRoutine GaugeDraw;
    GaugeRoutine GaugeKill;
    uint32_t reserved_40;
    uint32_t nominal_size;
    uint32_t reserved_48[10];
};
#pragma pack(pop)
RECORD_SIZE(GaugeHeader, 88);
FIELD_AT(GaugeHeader, layout_version, 0);
FIELD_AT(GaugeHeader, gauge_name, 4);
FIELD_AT(GaugeHeader, top_elements, 8);
FIELD_AT(GaugeHeader, GaugeQuery, 12);
FIELD_AT(GaugeHeader, GaugeInstall, 16);
FIELD_AT(GaugeHeader, GaugeInitialize, 20);
FIELD_AT(GaugeHeader, GaugeUpdate, 24);
FIELD_AT(GaugeHeader, GaugeGenerate, 28);
FIELD_AT(GaugeHeader, GaugeDraw, 32);
FIELD_AT(GaugeHeader, GaugeKill, 36);
FIELD_AT(GaugeHeader, reserved_40, 40);
FIELD_AT(GaugeHeader, nominal_size, 44);
FIELD_AT(GaugeHeader, reserved_48, 48);

constexpr uint32_t kModuleTag = 19;

#pragma pack(push, 4)
struct LinkageRecord {
    uint32_t module_tag;           // kModuleTag
    ModuleRoutine ModuleStart;
    ModuleRoutine ModuleStop;
    uint32_t reserved_12[3];
    GaugeHeader* gauges[2];        // the module's one gauge, then null
};
#pragma pack(pop)
RECORD_SIZE(LinkageRecord, 32);
FIELD_AT(LinkageRecord, module_tag, 0);
FIELD_AT(LinkageRecord, ModuleStart, 4);
FIELD_AT(LinkageRecord, ModuleStop, 8);
FIELD_AT(LinkageRecord, reserved_12, 12);
FIELD_AT(LinkageRecord, gauges, 24);

constexpr uint32_t kPanelServicesImport = 15;

struct ImportEntry {
    uint32_t import_id;
    PanelServices* services;       // written by the host before it calls into the module
};
RECORD_SIZE(ImportEntry, 8);
FIELD_AT(ImportEntry, import_id, 0);
FIELD_AT(ImportEntry, services, 4);

struct ImportTableRecord {
    ImportEntry panel;             // kPanelServicesImport
    ImportEntry end;               // all zero
};
RECORD_SIZE(ImportTableRecord, 16);
FIELD_AT(ImportTableRecord, panel, 0);
FIELD_AT(ImportTableRecord, end, 8);

// Both exports are C names, so that the export list and the host find them as written.
extern "C" ImportTableRecord ImportTable;
extern "C" LinkageRecord Linkage;
