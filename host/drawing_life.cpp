/*
 * Runs a gauge's routines in a fixed order, each as a callable handed to the panel's CallModule
 * under a label that names the routine. Module, panel and gauge header are held by reference, so
 * the life owns none of them.
 */
#include "drawing_life.h"

GaugeLife::GaugeLife(const GaugeModule& module, DrawingPanel& panel)
    : GaugeLife(module, panel, *module.header()) {}

GaugeLife::GaugeLife(const GaugeModule& module, DrawingPanel& panel, const GaugeHeader& gauge)
    : module_(module), panel_(panel), header_(gauge) {
    panel_.set_gauge(header_);
    // Has to precede ModuleStart, so that the panel's services are bound before the module's first
    // routine runs.
    module_.bind(panel_.services());
    panel_.CallModule(panel_.gauge_label() + ": Linkage routine ModuleStart",
                      [&] { module_.linkage()->ModuleStart(); });
    Call("GaugeInstall", [&] { header_.GaugeInstall(0); });
    Call("GaugeInitialize", [&] { header_.GaugeInitialize(); });
}

GaugeLife::~GaugeLife() {
    Call("GaugeKill", [&] { header_.GaugeKill(); });
    panel_.CallModule(panel_.gauge_label() + ": Linkage routine ModuleStop",
                      [&] { module_.linkage()->ModuleStop(); });
    // After a fault GaugeKill was not called (or did not finish): the host lets go of what it made.
    panel_.Kill();
}

const Picture& GaugeLife::Show(const std::map<uint32_t, double>& values) {
    // Replaces the whole map: a value given to the last Show does not carry over.
    panel_.variables = values;
    Call("GaugeUpdate", [&] { header_.GaugeUpdate(); });
    Call("GaugeGenerate", [&] { header_.GaugeGenerate(0); });
    Call("GaugeDraw", [&] { header_.GaugeDraw(); });
    return panel_.picture();
}

void GaugeLife::Call(const char* routine, const std::function<void()>& call) {
    panel_.CallModule(panel_.gauge_label() + ": header routine " + routine, call);
}
