// The three records a host meets first, in both modules, byte for byte at load: Linkage and
// ImportTable (the exports) and the GaugeHeader that Linkage names.
#include <gtest/gtest.h>

#include "opened_gauge.h"
#include "raw_call.h"
#include "record_layouts.h"
#include "recording_panel.h"

namespace {

struct ModuleCase {
    const char* file;
    const char* gauge_name;
    uint32_t nominal_size;
};
const ModuleCase kModules[] = {
    {"tarvik.gau", "Altimeter", 80},
    {"morvel.gau", "morvel", 100},
};

class ModuleRecords : public testing::TestWithParam<ModuleCase> {
protected:
    void SetUp() override { ASSERT_TRUE(gauge.loaded()) << gauge.module.error(); }
    OpenedGauge gauge{GetParam().file};
};

TEST_P(ModuleRecords, LinkageAtLoad) {
    ExpectLayout("Linkage", gauge.linkage, 32, {
        Word("module_tag", 0, 19),
        Routine("ModuleStart", 4),
        Routine("ModuleStop", 8),
        Zero("reserved", 12, 12),
        WritableRecord("gauges[0]", 24, 88),
        Word("gauges[1] (end of the list)", 28, 0),
    }, *gauge.image);
}

TEST_P(ModuleRecords, ImportTableAtLoad) {
    ExpectLayout("ImportTable", gauge.import_table, 16, {
        Word("entry 0 import_id", 0, 15),
        Word("entry 0 services (the host's, zero at load)", 4, 0),
        Word("entry 1 import_id (end of the list)", 8, 0),
        Word("entry 1 services", 12, 0),
    }, *gauge.image);
}

TEST_P(ModuleRecords, GaugeHeaderAtLoad) {
    ExpectLayout("GaugeHeader", gauge.header, 88, {
        Word("layout_version", 0, 610),
        Name("gauge_name", 4, GetParam().gauge_name),
        WritableRecord("top_elements", 8, 8),
        Routine("GaugeQuery", 12),
        Routine("GaugeInstall", 16),
        Routine("GaugeInitialize", 20),
        Routine("GaugeUpdate", 24),
        Routine("GaugeGenerate", 28),
        Routine("GaugeDraw", 32),
        Routine("GaugeKill", 36),
        Zero("reserved", 40, 4),
        Word("nominal_size", 44, GetParam().nominal_size),
        Zero("reserved", 48, 40),
    }, *gauge.image);
}

// Which routine sits at which header offset shows in the service it ends with, and in the number
// of argument bytes it removes (one word for GaugeInstall and GaugeGenerate, none for the rest).
struct RoutineCase {
    const char* routine;
    uint32_t offset;
    Service last_service;
    bool takes_word;
};
const RoutineCase kRoutines[] = {
    {"GaugeQuery", 12, Service::QueryElements, false},
    {"GaugeInstall", 16, Service::RegisterMouseRects, true},
    {"GaugeInitialize", 20, Service::InitializeElements, false},
    {"GaugeUpdate", 24, Service::UpdateElements, false},
    {"GaugeGenerate", 28, Service::GenerateElements, true},
    {"GaugeDraw", 32, Service::DrawElements, false},
    {"GaugeKill", 36, Service::KillElements, false},
};

TEST_P(ModuleRecords, HeaderRoutinesStandInTheirOrder) {
    for (const RoutineCase& row : kRoutines) {
        uint32_t routine = WordAt(gauge.header + row.offset);
        if (!gauge.image->in_code(routine)) {
            ADD_FAILURE() << row.routine << " (header byte " << row.offset
                          << "): not in the module's code: " << gauge.image->describe(routine);
            continue;
        }
        RecordingPanel panel;
        gauge.module.bind(panel.services());
        RoutineCall call = row.takes_word ? CallRoutine(routine, {0x1111}) : CallRoutine(routine);
        gauge.module.bind(nullptr);
        if (panel.calls.empty()) {
            ADD_FAILURE() << row.routine << " (header byte " << row.offset << "): expected calls "
                          << "ending with " << ServiceName(row.last_service) << ", got none";
            continue;
        }
        EXPECT_STREQ(ServiceName(panel.calls.back().service), ServiceName(row.last_service))
            << row.routine << " (header byte " << row.offset << "): expected its last call to be "
            << ServiceName(row.last_service) << ", got:\n" << Describe(panel.calls);
        EXPECT_EQ(call.result, panel.results[row.last_service])
            << row.routine << ": expected the last service's result back";
        EXPECT_EQ(call.bytes_removed, row.takes_word ? 4 : 0)
            << row.routine << ": argument bytes removed on return";
    }
}

INSTANTIATE_TEST_SUITE_P(BothModules, ModuleRecords, testing::ValuesIn(kModules),
                         [](const auto& info) {
                             return std::string(info.param.file).substr(0, 6);
                         });

}  // namespace
