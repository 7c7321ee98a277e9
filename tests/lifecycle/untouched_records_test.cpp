// The module never writes its own records: its data section after a full life and many callback
// calls equals the data at load, except for the words the host itself wrote.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_under_test.h"
#include "recording_panel.h"

namespace {

class UntouchedRecords : public testing::TestWithParam<const char*> {};

// Marks [start, start + size) of `record` as the host's.
void MarkHostBytes(std::set<uintptr_t>& host_bytes, const void* record, size_t start, size_t size) {
    auto base = reinterpret_cast<uintptr_t>(record);
    for (size_t i = start; i < start + size; ++i) host_bytes.insert(base + i);
}

TEST_P(UntouchedRecords, AFullLifeWritesOnlyTheHostsWords) {
    ASSERT_EQ(ModuleUnderTestProblem(), "");
    GaugeModule module(ModulePath(GetParam()));
    ASSERT_TRUE(module.loaded()) << module.error();
    GaugeModule::Bytes data = module.writable_data();
    ASSERT_NE(data.start, nullptr);
    const std::vector<unsigned char> at_load(data.start, data.start + data.size);

    RecordingPanel panel;
    module.bind(panel.services());
    GaugeHeader& header = *module.header();

    std::set<uintptr_t> host_bytes;
    MarkHostBytes(host_bytes, module.import_table(), 4, 4);  // the services word

    std::vector<ElementHeader*> chain = WalkElements(header);
    ASSERT_FALSE(chain.empty());
    MarkHostBytes(host_bytes, chain.at(0), 60, 4);           // the background's image_ref
    std::set<uint32_t> tokens;                               // every variable the gauge names
    std::vector<std::vector<char>> buffers;
    for (ElementHeader* element : chain) {
        if (element->kind == kString) {
            auto* string = reinterpret_cast<StringElement*>(element);
            string->text = buffers.emplace_back(256).data();
            MarkHostBytes(host_bytes, element, 184, 4);      // text
        }
        if (element->kind == kNeedle) {
            MarkHostBytes(host_bytes, element, 64, 24);      // source, all but its token
            tokens.insert(reinterpret_cast<NeedleElement*>(element)->source.token);
        }
    }

    header.GaugeInstall(3);
    header.GaugeInitialize();
    for (const ServiceCall& call : panel.calls) {            // stand-alone variables, but tokens
        if (call.service != Service::InitializeVariable) continue;
        MarkHostBytes(host_bytes, reinterpret_cast<void*>(call.args[0]), 4, 24);
        tokens.insert(reinterpret_cast<HostVariable*>(call.args[0])->token);
    }

    for (int frame = 0; frame < 200; ++frame) {
        // Each variable moves at its own rate through negative and positive values; every third
        // frame all hold 2.0, a value a selector may test for exactly.
        double rate = 137.25;
        for (uint32_t token : tokens) {
            panel.variables[token] = frame % 3 == 0 ? 2.0 : frame * rate - 500.0;
            rate += 73.5;
        }
        header.GaugeUpdate();
        header.GaugeGenerate(frame);
        for (ElementHeader* element : chain) {
            if (element->kind == kNeedle) {
                auto* needle = reinterpret_cast<NeedleElement*>(element);
                needle->source.value = panel.variables[needle->source.token];
                needle->value_fn(&needle->source);
            } else if (element->kind == kString) {
                reinterpret_cast<StringElement*>(element)->text_fn(frame);
            }
        }
        header.GaugeDraw();
    }
    header.GaugeQuery();
    header.GaugeKill();
    module.linkage()->ModuleStart();
    module.linkage()->ModuleStop();

    std::string changed;
    for (size_t i = 0; i < data.size; ++i) {
        auto address = reinterpret_cast<uintptr_t>(data.start + i);
        if (data.start[i] != at_load[i] && !host_bytes.count(address)) {
            char line[80];
            std::snprintf(line, sizeof line, "  data+0x%04zx: expected 0x%02x, got 0x%02x\n", i,
                          at_load[i], data.start[i]);
            changed += line;
        }
    }
    EXPECT_TRUE(changed.empty()) << "bytes the module wrote:\n" << changed;
}

INSTANTIATE_TEST_SUITE_P(EveryModule, UntouchedRecords, testing::Values(ModuleUnderTest()),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
