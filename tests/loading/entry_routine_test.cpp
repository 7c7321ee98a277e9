// Loading and unloading do nothing in a gauge module: its entry routine answers 1 to every reason
// code and every argument, ModuleStart and ModuleStop return at once, and none of them writes a
// byte of the module's records.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "gauge_module.h"
#include "module_under_test.h"
#include "module_image.h"
#include "raw_call.h"

namespace {

// Every writable byte of the module, section by section, for before/after comparisons.
std::vector<std::vector<unsigned char>> WritableBytes(const ModuleImage& image) {
    // The copies follow the order of image.sections(), leaving out sections that are not writable;
    // FirstChange relies on this.
    std::vector<std::vector<unsigned char>> copy;
    for (const ImageSection& section : image.sections())
        if (section.writable()) copy.emplace_back(Bytes(section.start), Bytes(section.start) + section.size);
    return copy;
}

// "" when nothing changed, else where the first changed byte is.
std::string FirstChange(const ModuleImage& image, const std::vector<std::vector<unsigned char>>& before) {
    auto after = WritableBytes(image);
    // s counts writable sections only, to match the snapshots: with a read-only section first and
    // a writable one second, the second is before[0]. The earlier snapshot must come from the same
    // image.
    size_t s = 0;
    for (const ImageSection& section : image.sections()) {
        if (!section.writable()) continue;
        for (size_t i = 0; i < section.size; ++i)
            if (before[s][i] != after[s][i]) {
                char text[128];
                std::snprintf(text, sizeof text, "byte at %s changed from 0x%02x to 0x%02x",
                              image.describe(section.start + uint32_t(i)).c_str(), before[s][i],
                              after[s][i]);
                return text;
            }
        ++s;
    }
    return "";
}

// module loads while the fixture is constructed, when GoogleTest already provides the parameter.
// image is made only after the load check, because it reads the headers through the handle, and
// being declared later it is destroyed first.
class ModuleLoading : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        ASSERT_TRUE(module.loaded()) << module.error();
        image = std::make_unique<ModuleImage>(module.handle());
    }
    GaugeModule module{ModulePath(GetParam())};
    std::unique_ptr<ModuleImage> image;
};

TEST_P(ModuleLoading, EntryRoutineAnswersOneToEveryReason) {
    // An entry point RVA of 0 means there is no entry routine and would turn into the image base
    // here, so the next line tests the RVA itself.
    uint32_t entry = image->base() + image->nt().OptionalHeader.AddressOfEntryPoint;
    ASSERT_NE(image->nt().OptionalHeader.AddressOfEntryPoint, 0u) << "the module has no entry routine";
    ASSERT_TRUE(image->in_code(entry)) << "entry routine at " << image->describe(entry);

    const uint32_t instance = Address(module.handle());
    // The routine is called directly with these reasons, so a detach row does not make the loader
    // unload the module, and the rows after it can still run.
    const struct {
        const char* name;
        uint32_t instance, reason, reserved;
    } cases[] = {
        {"process attach (1), dynamic load", instance, 1, 0},
        {"process attach (1), static load", instance, 1, 1},
        {"thread attach (2)", instance, 2, 0},
        {"thread detach (3)", instance, 3, 0},
        {"process detach (0), FreeLibrary", instance, 0, 0},
        {"process detach (0), process ending", instance, 0, 1},
        {"unknown reason 4", instance, 4, 0},
        {"unknown reason 0xFFFFFFFF", instance, 0xFFFFFFFF, 0},
        {"unknown reason 0x80000000", instance, 0x80000000, 0},
        {"null instance handle", 0, 1, 0},
        {"arguments that point nowhere", 0xDEADBEEF, 5, 0xFEEDF00D},
    };
    for (const auto& row : cases) {
        // A new snapshot for each row ties a change to the row that made it.
        auto before = WritableBytes(*image);
        RoutineCall call = CallRoutine(entry, {row.instance, row.reason, row.reserved});
        EXPECT_EQ(call.result, 1u) << row.name << ": expected the entry routine to return 1";
        // Three 4-byte arguments make 12 bytes, which a stdcall routine takes off the stack
        // itself.
        EXPECT_EQ(call.bytes_removed, 12) << row.name << ": argument bytes removed on return";
        EXPECT_EQ(FirstChange(*image, before), "") << row.name;
    }
}

TEST_P(ModuleLoading, ModuleStartAndStopLeaveEveryRecord) {
    const uint32_t linkage = Address(module.linkage());
    // Offsets into the linkage record, where the words at bytes 4 and 8 hold the routines'
    // addresses. The last row starts the module again after a stop.
    const struct {
        const char* name;
        uint32_t offset;
    } routines[] = {{"ModuleStart", 4}, {"ModuleStop", 8}, {"ModuleStart again", 4}};
    for (const auto& row : routines) {
        uint32_t routine = WordAt(linkage + row.offset);
        ASSERT_TRUE(image->in_code(routine))
            << row.name << " (Linkage byte " << row.offset << ") at " << image->describe(routine);
        auto before = WritableBytes(*image);
        RoutineCall call = CallRoutine(routine);
        // No argument is passed, and the return value is not checked.
        EXPECT_EQ(call.bytes_removed, 0) << row.name << ": expected no argument removed";
        EXPECT_EQ(FirstChange(*image, before), "") << row.name;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, ModuleLoading, testing::Values(ModuleUnderTest()),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
