// The seven lifecycle routines of every module against a recording service table: which services
// each calls, with which arguments, in which order, and what it hands back. The mouse list and the
// stand-alone variables are the module's own; the record tests check what they hold.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gauge_module.h"
#include "module_under_test.h"
#include "recording_panel.h"
#include "stale_table_trap.h"

namespace {

// Cuts an address to 32 bits, the width of the recorded arguments, so that pointers and
// ServiceCall arguments compare as plain numbers.
uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Each test gets its own module and recording panel. Members are destroyed in reverse order of
// declaration, so module_ goes while panel_, whose service table it was bound to, still exists;
// keep panel_ declared first.
class Lifecycle : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_EQ(ModuleUnderTestProblem(), "");
        module_ = std::make_unique<GaugeModule>(ModulePath(GetParam()));
        ASSERT_TRUE(module_->loaded()) << module_->error();
        module_->bind(panel_.services());
        header_ = module_->header();
        // The tests take the first element of the walk as the background, a static image; at(0)
        // throws on an empty walk instead of leaving a wild pointer.
        background_ = reinterpret_cast<StaticImageElement*>(WalkElements(*header_).at(0));
    }

    // Runs `routine` and returns exactly the calls it made.
    template <class Routine>
    std::vector<ServiceCall> CallsOf(Routine routine, uint32_t* result = nullptr) {
        // Earlier calls are dropped first, so runs made while setting up a test do not show in the
        // list; the caller gets a copy that a later CallsOf does not clear.
        panel_.calls.clear();
        uint32_t r = routine();
        if (result) *result = r;
        return panel_.calls;
    }

    // Address of the mouse list the module hands over, taken from its install call.
    uint32_t MouseList() {
        auto calls = CallsOf([&] { return header_->GaugeInstall(0); });
        EXPECT_EQ(calls.size(), 3u) << Describe(calls);
        // The expectation above reports a wrong count but does not stop the helper, hence this
        // guard before index 1, InstallMouseRects, whose first argument is the list.
        if (calls.size() < 2) return 0;
        return calls[1].args[0];
    }

    // The variables GaugeInitialize hands to InitializeVariable, in order.
    std::vector<uint32_t> StandaloneVariables() {
        // Found by running the routine, so the caller's recorded calls are lost. Calls to other
        // services, such as InitializeElements, are passed over.
        std::vector<uint32_t> variables;
        for (const ServiceCall& call : CallsOf([&] { return header_->GaugeInitialize(); }))
            if (call.service == Service::InitializeVariable) variables.push_back(call.args.at(0));
        return variables;
    }

    uint32_t bg() const { return Word(&background_->header); }
    uint32_t hdr() const { return Word(header_); }

    RecordingPanel panel_;
    std::unique_ptr<GaugeModule> module_;
    GaugeHeader* header_ = nullptr;
    StaticImageElement* background_ = nullptr;
};

TEST_P(Lifecycle, EachRoutinePassesItsStageOnWithTheBackground) {
    uint32_t rects = MouseList();
    panel_.image_ref = 0x00A1B2C0;
    const uint32_t w = 0x1234ABCD;

    struct Row {
        const char* routine;
        std::function<uint32_t()> call;
        std::vector<ServiceCall> expected;
    };
    // The expected list is built from the module's own variables, so this row checks the order and
    // not the choice: with two variables it is the first, the second, then InitializeElements on
    // the background. A variable initialised after the elements would fail it.
    std::vector<ServiceCall> initialise;
    for (uint32_t variable : StandaloneVariables())
        initialise.push_back({Service::InitializeVariable, {variable}});
    initialise.push_back({Service::InitializeElements, {bg()}});

    const Row rows[] = {
        {"GaugeQuery", [&] { return header_->GaugeQuery(); }, {{Service::QueryElements, {bg()}}}},
        {"GaugeInstall", [&] { return header_->GaugeInstall(w); },
         {{Service::InstallElements, {bg(), w}},
          {Service::InstallMouseRects, {rects, hdr(), 0x00A1B2C4}},
          {Service::RegisterMouseRects, {rects, hdr()}}}},
        {"GaugeInitialize", [&] { return header_->GaugeInitialize(); }, initialise},
        {"GaugeUpdate", [&] { return header_->GaugeUpdate(); }, {{Service::UpdateElements, {bg()}}}},
        {"GaugeGenerate", [&] { return header_->GaugeGenerate(w); },
         {{Service::GenerateElements, {bg(), w}}}},
        {"GaugeDraw", [&] { return header_->GaugeDraw(); }, {{Service::DrawElements, {bg()}}}},
        {"GaugeKill", [&] { return header_->GaugeKill(); },
         {{Service::UnregisterMouseRects, {rects, hdr()}}, {Service::KillElements, {bg()}}}},
    };
    for (const Row& row : rows) {
        for (int repeat = 0; repeat < 2; ++repeat) {  // a second call repeats the same calls
            uint32_t result = 0;
            auto calls = CallsOf(row.call, &result);
            EXPECT_EQ(calls, row.expected) << row.routine << " made\n" << Describe(calls)
                                           << "expected\n" << Describe(row.expected);
            ASSERT_FALSE(calls.empty()) << row.routine;
            // For GaugeKill this means the result of KillElements, not that of
            // UnregisterMouseRects before it.
            EXPECT_EQ(result, panel_.results[calls.back().service])
                << row.routine << " must hand back the result of its last service call";
        }
    }
}

TEST_P(Lifecycle, InitializeHandsOverEachStandaloneVariableOnce) {
    std::vector<uint32_t> variables = StandaloneVariables();
    // Each pair is compared once, j staying below i: three variables give 2-1, 3-1 and 3-2. A
    // module with no variable or just one passes this loop.
    for (size_t i = 0; i < variables.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(variables[i], variables[j]) << "variables " << j + 1 << " and " << i + 1
                                                  << " handed to InitializeVariable are one record";
    // None of them is a needle's own source: those belong to the host alone.
    for (ElementHeader* element : WalkElements(*header_)) {
        if (element->kind != kNeedle) continue;
        auto* source = &reinterpret_cast<NeedleElement*>(element)->source;
        for (uint32_t variable : variables)
            EXPECT_NE(variable, Word(source)) << "a needle's own source handed to InitializeVariable";
    }
}

TEST_P(Lifecycle, ResultsComeBackUnchanged) {
    // 0x7FFFFFFF would come back as 1 from a routine that reduced its result to true or false; the
    // last two values have the top bit set.
    const uint32_t results[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
    for (uint32_t r : results) {
        for (auto& entry : panel_.results) entry.second = r;
        EXPECT_EQ(header_->GaugeQuery(), r);
        EXPECT_EQ(header_->GaugeInstall(5), r);
        EXPECT_EQ(header_->GaugeInitialize(), r);
        EXPECT_EQ(header_->GaugeUpdate(), r);
        EXPECT_EQ(header_->GaugeGenerate(5), r);
        EXPECT_EQ(header_->GaugeDraw(), r);
        EXPECT_EQ(header_->GaugeKill(), r);
    }
}

TEST_P(Lifecycle, WordArgumentPassesThroughUnchanged) {
    for (uint32_t w : {0u, 1u, 0x80000000u, 0xFFFFFFFFu, 0xDEADBEEFu}) {
        auto install = CallsOf([&] { return header_->GaugeInstall(w); });
        ASSERT_FALSE(install.empty());
        EXPECT_EQ(install[0].args.at(1), w) << "InstallElements' second argument";
        auto generate = CallsOf([&] { return header_->GaugeGenerate(w); });
        ASSERT_FALSE(generate.empty());
        EXPECT_EQ(generate[0].args.at(1), w) << "GenerateElements' second argument";
    }
}

TEST_P(Lifecycle, MouseRectsGetImageRefPlusFourStoredDuringInstall) {
    struct Row {
        uint32_t image_ref;
        uint32_t expected;
    };
    const Row rows[] = {
        {0x00000000, 0x00000004}, {0x5150A000, 0x5150A004},
        {0xFFFFFFFC, 0x00000000}, {0xFFFFFFFF, 0x00000003},  // 32-bit wrap-around
    };
    for (const Row& row : rows) {
        // A stale value in the field must not be what the module uses: it reads it after the
        // host's InstallElements has stored the new one.
        background_->image_ref = 0x0BADF00D;
        // A module that read the field too early would pass 0x0BADF00D + 4 = 0x0BADF011, which no
        // row expects.
        panel_.image_ref = row.image_ref;
        auto calls = CallsOf([&] { return header_->GaugeInstall(0); });
        ASSERT_EQ(calls.size(), 3u) << Describe(calls);
        EXPECT_EQ(calls[1].args.at(2), row.expected)
            << "image_ref 0x" << std::hex << row.image_ref << ": expected 0x" << row.expected
            << ", got 0x" << calls[1].args.at(2);
    }
}

TEST_P(Lifecycle, QueryFindsTheFirstElementThroughTheHeaderAtEachCall) {
    ElementHeader stand_in{};
    ElementList other_list = {&stand_in, nullptr};
    ElementList* real_list = header_->top_elements;
    // For one call the header points at a list on this stack frame, so a module that had kept the
    // first element's address from earlier would still pass the background.
    header_->top_elements = &other_list;
    auto calls = CallsOf([&] { return header_->GaugeQuery(); });
    // Put back before the assertions, since a failing ASSERT returns at once and would leave the
    // header pointing at a list that is gone.
    header_->top_elements = real_list;
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args.at(0), Word(&stand_in));
    calls = CallsOf([&] { return header_->GaugeQuery(); });
    EXPECT_EQ(calls[0].args.at(0), bg());
}

TEST_P(Lifecycle, ServicesWordIsReadAfreshBeforeEveryCall) {
    // After each service call the host moves its table and spoils the old one: a module that
    // kept the old address would land in a trap.
    StaleTableTrap trap(*module_->import_table(), *panel_.services());
    panel_.after_call = [](RecordingPanel&, const ServiceCall&) { StaleTableTrap::Move(); };
    header_->GaugeQuery();
    header_->GaugeInstall(7);
    header_->GaugeInitialize();
    header_->GaugeUpdate();
    header_->GaugeGenerate(7);
    header_->GaugeDraw();
    header_->GaugeKill();
    // The hook goes before the trap does: the trap's destructor clears the import table pointer
    // that Move writes through.
    panel_.after_call = nullptr;
    EXPECT_EQ(trap.stale_calls(), 0) << "services called through a table the host had moved";
    // One move per recorded call shows that the hook ran each time; without it, zero stale calls
    // would mean nothing. CallsOf is not used in this test, so the list still holds the calls of
    // all seven routines.
    EXPECT_EQ(panel_.calls.size(), trap.moves());
}

// Values holds one name, so each test runs once, for the module ModuleUnderTest names. The lambda
// supplies the test's suffix, which GoogleTest limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(EveryModule, Lifecycle, testing::Values(ModuleUnderTest()),
                         [](const auto& info) { return TestNameOf(info.param); });

}  // namespace
