// One gauge module loaded for a test, with the addresses a host starts from: its two exports and
// the header named at Linkage byte 24.
#pragma once

#include <memory>

#include "gauge_module.h"
#include "module_image.h"

struct OpenedGauge {
    explicit OpenedGauge(const char* file_name)
        : module(ModulePath(file_name)) {
        if (!module.loaded()) return;
        image = std::make_unique<ModuleImage>(module.handle());
        linkage = Address(module.linkage());
        import_table = Address(module.import_table());
        header = WordAt(linkage + 24);
    }
    bool loaded() const { return image != nullptr; }

    GaugeModule module;
    std::unique_ptr<ModuleImage> image;
    uint32_t linkage = 0;
    uint32_t import_table = 0;
    uint32_t header = 0;
};
