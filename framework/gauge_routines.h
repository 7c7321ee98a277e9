// The seven lifecycle routines, written once for every gauge. Each routine hands its stage to the
// matching host service with the gauge's own records and returns that service's result unchanged.
// A gauge instantiates GaugeRoutines with its header, background, mouse list and the stand-alone
// variables the host must initialise; that list of variables is the only thing gauges differ in.
// A gauge without mouse areas leaves the mouse list out and hands the host NoMouseRects, a list
// of its end record alone; one without stand-alone variables leaves those out too.
#pragma once

#include "build_checks.h"
#include "element_builders.h"
#include "mouse_records.h"
#include "panel_binding.h"

// The stand-alone variables GaugeInitialize hands to InitializeVariable, one call each, in this
// order: variables the gauge's callbacks refresh themselves, unlike a needle's own `source`.
template <HostVariable&... variables>
struct StandaloneVariables {
    static void InitializeEach() { (Panel().InitializeVariable(&variables), ...); }
};

template <GaugeHeader& header, StaticImageElement& background, auto& mouse_list = NoMouseRects,
          class Variables = StandaloneVariables<>>
struct GaugeRoutines {
    static uint32_t HOST_CALL GaugeQuery() {
        // Found through the header at each call; the same element the other routines use.
        return Panel().QueryElements(header.top_elements->element);
    }

    static uint32_t HOST_CALL GaugeInstall(uint32_t word) {
        Panel().InstallElements(&background.header, word);
        // The host has stored image_ref by now; read it once, after the install.
        uint32_t image_ref_plus_4 = background.image_ref + 4;
        Panel().InstallMouseRects(FirstMouseRect(mouse_list), &header, image_ref_plus_4);
        return Panel().RegisterMouseRects(FirstMouseRect(mouse_list), &header);
    }

    static uint32_t HOST_CALL GaugeInitialize() {
        Variables::InitializeEach();
        return Panel().InitializeElements(&background.header);
    }

    static uint32_t HOST_CALL GaugeUpdate() { return Panel().UpdateElements(&background.header); }

    static uint32_t HOST_CALL GaugeGenerate(uint32_t word) {
        return Panel().GenerateElements(&background.header, word);
    }

    static uint32_t HOST_CALL GaugeDraw() { return Panel().DrawElements(&background.header); }

    static uint32_t HOST_CALL GaugeKill() {
        Panel().UnregisterMouseRects(FirstMouseRect(mouse_list), &header);
        return Panel().KillElements(&background.header);
    }
};

// The gauge's name goes to the host as single-byte text. Only printable ASCII means the same in
// every code page the host may read it in.
constexpr bool IsPortableGaugeName(const char* name) {
    int length = 0;
    for (; name[length] != 0; ++length)
        if (name[length] < 0x20 || name[length] > 0x7E) return false;
    return length > 0;
}

// The header of a gauge whose routines are `Routines`; every field not named here is zero.
template <class Routines>
consteval GaugeHeader GaugeHeaderOf(const char* name, ElementList* top_elements,
                                    uint32_t nominal_size) {
    build_check::Require(IsPortableGaugeName(name),
                         "the gauge name is printable ASCII (space to '~'), at least one character");
    return {
        .layout_version = kGaugeLayoutVersion,
        .gauge_name = name,
        .top_elements = top_elements,
        .GaugeQuery = Routines::GaugeQuery,
        .GaugeInstall = Routines::GaugeInstall,
        .GaugeInitialize = Routines::GaugeInitialize,
        .GaugeUpdate = Routines::GaugeUpdate,
        .GaugeGenerate = Routines::GaugeGenerate,
        .GaugeDraw = Routines::GaugeDraw,
        .GaugeKill = Routines::GaugeKill,
        .reserved_40 = 0,
        .nominal_size = nominal_size,
        .reserved_48 = {},
    };
}

extern "C" void HOST_CALL ModuleStart();
extern "C" void HOST_CALL ModuleStop();

// The exported Linkage of a module that offers the one gauge `header`.
constexpr LinkageRecord LinkageOf(GaugeHeader& header) {
    return {
        .module_tag = kModuleTag,
        .ModuleStart = ModuleStart,
        .ModuleStop = ModuleStop,
        .reserved_12 = {},
        .gauges = {&header, nullptr},
    };
}
