#include "drawing_life.h"

GaugeLife::GaugeLife(const GaugeModule& module, DrawingPanel& panel)
    : module_(module), panel_(panel), header_(*module.header()) {
    module_.bind(panel_.services());
    module_.linkage()->ModuleStart();
    header_.GaugeInstall(0);
    header_.GaugeInitialize();
}

GaugeLife::~GaugeLife() {
    header_.GaugeKill();
    module_.linkage()->ModuleStop();
}

const Picture& GaugeLife::Show(const std::map<uint32_t, double>& values) {
    panel_.variables = values;
    header_.GaugeUpdate();
    header_.GaugeGenerate(0);
    header_.GaugeDraw();
    return panel_.picture();
}
