// What the workbench asks of the drawing host: the gauges a module lists, the variables a gauge
// reads, the services it called in a frame, the x87 control word its callbacks run under, the mouse
// list it registered, and what a value means. Run on the real modules and on the two-gauge fixture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <iomanip>
#include <limits>
#include <memory>
#include <set>

#include "drawing_layout_check.h"
#include "drawing_life.h"
#include "drawing_panel.h"
#include "drawing_variables.h"
#include "gauge_module.h"
#include "mouse_regions.h"
#include "sse2_reference.h"

namespace {

std::string FixturePath(const char* file_name) {
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of("\\/") + 1) + "workbench-fixtures\\" + file_name;
}

// The real modules from the build's modules folder, anything else from the fixtures'.
std::string PathOf(const std::string& file_name) {
    // The real modules are told apart by name alone. A test that uses another one must add it
    // here, or it is looked for among the fixtures.
    bool real = file_name == "tarvik.gau" || file_name == "morvel.gau";
    return real ? ModulePath(file_name.c_str()) : FixturePath(file_name.c_str());
}

// Comparing bit patterns is stricter than comparing doubles with ==: it tells -0 from 0 and the
// last bit of a fraction from its neighbour. The copy through memcpy reads the bits without
// breaking the aliasing rules.
uint64_t Bits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Reads the x87 control word of the calling thread. The volatile makes the compiler emit every
// read, so the one before a frame and the one after it are not merged into one.
uint16_t ControlWord() {
    uint16_t word;
    asm volatile("fnstcw %0" : "=m"(word));
    return word;
}

// Returns a std::string so that lists of names are compared by their characters, not by the
// addresses of the module's strings.
std::string Name(const GaugeHeader* header) { return header->gauge_name; }

// A module with one of its gauges installed and initialised on the drawing host.
struct LiveGauge {
    // Leaves `life` null when the layout check finds a problem, so a test must assert that
    // `problem` is empty before it uses `life`. The index counts from 0, and one past the module's
    // last gauge throws from at().
    LiveGauge(const std::string& file_name, size_t gauge_index = 0)
        : module(PathOf(file_name)), panel(module) {
        // The layout is checked before GaugeLife installs the gauge, so none of the gauge's own
        // routines are started on a header this host does not understand.
        problem = GaugeLayoutProblem(module);
        if (problem.empty())
            life = std::make_unique<GaugeLife>(module, panel, *module.gauges().at(gauge_index));
    }
    // Members are built in the order declared here, whatever the initialiser list says. The panel
    // is built from the module and the life from both, so moving the module down would hand the
    // others an object that does not exist yet.
    GaugeModule module;
    DrawingPanel panel;
    std::string problem;
    std::unique_ptr<GaugeLife> life;  // last: ends first
};

TEST(ModuleGauges, ListsEveryGaugeOfItsLinkage) {
    struct Case {
        const char* module;
        std::vector<std::string> gauges;
    };
    // The expected names are in linkage order, and the vectors are compared element by element, so
    // a module listing Exact before Plain would fail even though both gauges are there.
    for (const Case& c : {Case{"tarvik.gau", {"Altimeter"}}, Case{"morvel.gau", {"morvel"}},
                          Case{"two_gauges.gau", {"Plain", "Exact"}}}) {
        GaugeModule module(PathOf(c.module));
        ASSERT_TRUE(module.loaded()) << c.module << ": " << module.error();
        std::vector<std::string> names;
        for (GaugeHeader* header : module.gauges()) names.push_back(Name(header));
        EXPECT_EQ(names, c.gauges) << c.module;
        EXPECT_EQ(GaugeLayoutProblem(module), "") << c.module;
    }
}

// Loading and layout checking are separate steps: this module counts as loaded and lists both
// gauges, and only GaugeLayoutProblem refuses it. Its message counts gauges from 1, so the gauge
// at index 1 is called gauge 2.
TEST(ModuleGauges, EveryGaugeListedIsCheckedNotOnlyTheFirst) {
    GaugeModule module(FixturePath("second_gauge_broken.gau"));
    ASSERT_TRUE(module.loaded()) << module.error();
    ASSERT_EQ(module.gauges().size(), 2u);
    EXPECT_EQ(GaugeLayoutProblem(module), "its gauge 2 header has layout version 609, not 610");
}

TEST(GaugeVariables, EachGaugeReadsItsNeedleSourcesAndTheVariablesItInitialisesOrRefreshes) {
    struct Case {
        const char* module;
        size_t gauge;
        std::set<uint32_t> after_install;  // needle sources and initialised variables
        std::set<uint32_t> after_frame;    // and what the callbacks refreshed
    };
    // Plain is the case that tells the two moments apart: token 335 is absent after install and
    // appears once a callback has refreshed it. In the other rows the callbacks add nothing new.
    // The sets are compared whole, so an unexpected extra token fails as well as a missing one.
    const Case cases[] = {
        {"tarvik.gau", 0, {74, 335, 342}, {74, 335, 342}},
        {"morvel.gau", 0, {144}, {144}},
        {"two_gauges.gau", 0, {74}, {74, 335}},
        {"two_gauges.gau", 1, {144, 342}, {144, 342}},
    };
    for (const Case& c : cases) {
        LiveGauge gauge(c.module, c.gauge);
        ASSERT_EQ(gauge.problem, "") << c.module;
        EXPECT_EQ(gauge.panel.tokens_used(), c.after_install) << c.module << " gauge " << c.gauge;
        // An empty setting list still draws a frame, which is what makes the callbacks run and
        // refresh their variables. The set grows from the install's tokens and is not started
        // afresh.
        gauge.life->Show({});
        EXPECT_EQ(gauge.panel.tokens_used(), c.after_frame) << c.module << " gauge " << c.gauge;
    }
}

TEST(ServiceCounts, CountEachServiceTheGaugeCalled) {
    LiveGauge altimeter("tarvik.gau");
    ASSERT_EQ(altimeter.problem, "");
    const std::map<Service, int> installed = {
        {Service::InstallElements, 1},    {Service::InstallMouseRects, 1},
        {Service::RegisterMouseRects, 1}, {Service::InitializeVariable, 3},
        {Service::InitializeElements, 1},
    };
    EXPECT_EQ(altimeter.panel.service_counts(), installed);

    // One frame: the two hands refresh the units once each, the altitude readout the altitude and
    // the units, the pressure readout the pressure.
    const std::map<Service, int> one_frame = {
        {Service::UpdateElements, 1}, {Service::GenerateElements, 1}, {Service::DrawElements, 1},
        {Service::RefreshVariable, 5},
    };
    // The second pass shows that a frame's counts do not depend on it being the first one after
    // install.
    for (int frame = 0; frame < 2; ++frame) {
        // The reset has to remove the entries, not just zero them: the maps are compared whole, so
        // a leftover InstallElements with count 0 would make them unequal.
        altimeter.panel.ResetServiceCounts();
        altimeter.life->Show({{74, 2500}, {335, 2}});
        EXPECT_EQ(altimeter.panel.service_counts(), one_frame) << "frame " << frame;
    }
}

TEST(CallbackControlWord, CallbacksRunUnderTheChosenWordAndTheHostKeepsItsOwn) {
    LiveGauge plain("two_gauges.gau", 0);
    ASSERT_EQ(plain.problem, "");
    // Element 0 is the static image, so the hand is at index 1. The reference is taken once and
    // read after each Show, which relies on the panel updating its elements in place.
    const ElementState& hand = plain.panel.elements().at(1);
    const double exact = PlainHandReference(38);
    struct Case {
        uint16_t word;
        bool exact;  // whether the plain x87 product and difference come out as IEEE doubles
    };
    // The value 38 is chosen because the precision shows in it: 38 x 0.36 - 90 ends in different
    // bits under each of the other two words than in IEEE doubles. With 0 the result would be
    // exactly -90 under all three, and the rows expecting a difference would fail.
    for (Case c : {Case{kControlWord53Bit, true}, Case{kControlWord64Bit, false},
                   Case{kControlWord24Bit, false}}) {
        // The host's word is read afresh in each pass instead of being assumed, since what matters
        // is that the frame gives back whatever was there before.
        uint16_t host_word = ControlWord();
        plain.panel.callback_control_word = c.word;
        plain.life->Show({{74, 38}});
        EXPECT_EQ(ControlWord(), host_word) << "the host's own word after a frame under " << c.word;
        EXPECT_EQ(hand.word_after, c.word) << "the callback found and left the word it was given";
        EXPECT_EQ(Bits(hand.value) == Bits(exact), c.exact)
            << "under 0x" << std::hex << c.word << ": got " << std::setprecision(17) << hand.value
            << ", IEEE gives " << exact;
    }
}

TEST(CallbackControlWord, ResultsUnderAnotherWordLeaveTheFrameOnScreenAsItWas) {
    LiveGauge plain("two_gauges.gau", 0);
    ASSERT_EQ(plain.problem, "");
    plain.panel.callback_control_word = kControlWord24Bit;
    plain.life->Show({{74, 38}});
    const ElementState& hand = plain.panel.elements().at(1);
    // Copied by value because `hand` refers to the live element. Comparing the reference with
    // itself later would pass even if the second call had overwritten the result.
    double shown = hand.value;
    std::map<Service, int> counts = plain.panel.service_counts();

    // The outer optional says whether the callbacks could be run at all, the inner ones whether an
    // element has a callback. The entries line up with the panel's elements, so index 1 is the
    // hand here too.
    auto results = plain.panel.CallbackResultsUnder(kControlWord53Bit);
    ASSERT_TRUE(results.has_value());
    ASSERT_EQ(results->size(), 2u);
    EXPECT_FALSE((*results)[0].has_value()) << "a static image has no callback";
    ASSERT_TRUE((*results)[1].has_value());
    EXPECT_EQ(Bits(*(*results)[1]), Bits(PlainHandReference(38)));
    EXPECT_EQ(Bits(hand.value), Bits(shown)) << "the result on screen is still the 24-bit one";
    EXPECT_EQ(hand.word_after, kControlWord24Bit);
    EXPECT_EQ(plain.panel.service_counts(), counts) << "the second call counts no services";

    // The altimeter's readouts: their texts stay the ones drawn.
    LiveGauge altimeter("tarvik.gau");
    ASSERT_EQ(altimeter.problem, "");
    altimeter.life->Show({{74, 10000}, {335, 2}});
    // Builds new strings on each call, so `drawn` holds the characters as they were and does not
    // follow later writes to the elements' buffers.
    auto texts = [&] {
        std::vector<std::string> all;
        for (const ElementState& state : altimeter.panel.elements()) all.push_back(state.text.data());
        return all;
    };
    std::vector<std::string> drawn = texts();
    // Written straight into the variables with no Show after it, so the frame drawn still belongs
    // to 10000 while the callbacks run next would see -100.
    altimeter.panel.variables[74] = -100;  // the texts would read " -100" if they were kept
    ASSERT_TRUE(altimeter.panel.CallbackResultsUnder(kControlWord64Bit).has_value());
    EXPECT_EQ(texts(), drawn);
}

TEST(MouseList, TheListTheGaugeRegisteredReadsAsNestedRegions) {
    struct Region {
        int depth, parent;
        MouseBox box;
        int32_t cursor;
        uint32_t help;
    };
    struct Case {
        const char* module;
        size_t gauge;
        std::vector<Region> regions;
    };
    // Each row is depth, parent, box, cursor and help. The parent is an index into the same flat
    // list, -1 for the outermost. In the last list region 2 lies in region 1, which lies in region
    // 0; region 3 goes back to depth 1 and parent 0 because region 1 was closed before it.
    const Case cases[] = {
        {"tarvik.gau", 0, {{0, -1, {0, 0, 0, 0}, -1, 0xA001}}},
        {"morvel.gau", 0, {{0, -1, {0, 0, 0, 0}, -1, 0}, {1, 0, {0, 0, 380, 370}, -1, 0xA411}}},
        {"two_gauges.gau", 1,
         {{0, -1, {0, 0, 0, 0}, -1, 0xB100},
          {1, 0, {0, 0, 154, 154}, -1, 0xB110},
          {2, 1, {40, 40, 30, 30}, -1, 0xB111},
          {1, 0, {154, 154, 154, 154}, 2, 0xB120}}},
    };
    for (const Case& c : cases) {
        LiveGauge gauge(c.module, c.gauge);
        ASSERT_EQ(gauge.problem, "") << c.module;
        std::vector<MouseRegion> regions;
        std::string problem;
        ASSERT_TRUE(ReadMouseRegions(gauge.module, gauge.panel.mouse_rects(), regions, problem))
            << c.module << ": " << problem;
        ASSERT_EQ(regions.size(), c.regions.size()) << c.module;
        for (size_t i = 0; i < regions.size(); ++i) {
            const Region& want = c.regions[i];
            const MouseRegion& got = regions[i];
            EXPECT_EQ(got.depth, want.depth) << c.module << " region " << i;
            EXPECT_EQ(got.parent, want.parent) << c.module << " region " << i;
            // Compares the four numbers of the box in one go, which holds as long as MouseBox has
            // no padding between them.
            EXPECT_EQ(std::memcmp(&got.box, &want.box, sizeof got.box), 0) << c.module << " region " << i;
            EXPECT_EQ(got.cursor_code, want.cursor) << c.module << " region " << i;
            EXPECT_EQ(got.help_code, want.help) << c.module << " region " << i;
        }
    }
}

TEST(MouseList, NoListOnceTheGaugeIsKilled) {
    GaugeModule module(ModulePath("tarvik.gau"));
    DrawingPanel panel(module);
    EXPECT_EQ(panel.mouse_rects(), nullptr);
    {
        // The inner scope ends the life while the panel is still there, so the panel can be asked
        // for its list once more after the kill.
        GaugeLife life(module, panel);
        EXPECT_NE(panel.mouse_rects(), nullptr);
    }
    EXPECT_EQ(panel.mouse_rects(), nullptr) << "GaugeKill unregistered it";
}

TEST(MouseRegions, TheInnermostRegionUnderAPoint) {
    // The fixture's "Exact" list on its 308 x 308 face.
    const MouseRect list[] = {
        Region(0, 0, 0, 0, 0xB100),     Region(0, 0, 154, 154, 0xB110),
        Region(40, 40, 30, 30, 0xB111), EndOfRegion(),
        EndOfRegion(),                  Region(154, 154, 154, 154, 0xB120),
        EndOfRegion(),                  EndOfRegion(),
        EndOfList(),
    };
    std::vector<MouseRegion> regions;
    std::string problem;
    // Every address is allowed here because the list carries its own end record, and the reader
    // stops there.
    ASSERT_TRUE(ReadMouseRegions(list, [](const void*, size_t) { return true; }, regions, problem))
        << problem;
    struct Point {
        int x, y, region;
    };
    // A box covers its first pixel but not the one past its last: region 2 starts at 40 and is 30
    // wide, so 69 is inside and 70 falls back to region 1. The outermost box is 0 x 0 and stands
    // for the whole 308 x 308 face, so (200, 20) gives 0 while x = 308 gives -1.
    const Point points[] = {
        {0, 0, 1},     {153, 153, 1},  {40, 40, 2},  {69, 69, 2},   {70, 70, 1},
        {154, 154, 3}, {307, 307, 3},  {200, 20, 0}, {20, 200, 0},  {308, 10, -1},
        {-1, 10, -1},
    };
    for (const Point& p : points)
        EXPECT_EQ(RegionAt(regions, p.x, p.y, 308, 308), p.region) << "at (" << p.x << ", " << p.y << ")";
}

TEST(MouseRegions, AListTheHostCannotReadSaysWhy) {
    const MouseRect stray_end[] = {Region(0, 0, 0, 0, 1), EndOfRegion(), EndOfRegion(), EndOfList()};
    const MouseRect left_open[] = {Region(0, 0, 0, 0, 1), Region(1, 1, 2, 2, 2), EndOfRegion(), EndOfList()};
    MouseRect odd_kind[] = {Region(0, 0, 0, 0, 1), EndOfRegion(), EndOfList()};
    odd_kind[1].kind = MouseRectKind(2);
    // With no end-of-list record, only the `readable` check can stop the reader: four records may
    // be read, and asking for the fifth is refused.
    const MouseRect endless[] = {Region(0, 0, 0, 0, 1), EndOfRegion(), Region(0, 0, 0, 0, 1), EndOfRegion()};
    struct Case {
        const char* name;
        const MouseRect* list;
        size_t readable_records;
        const char* problem;
    };
    const Case cases[] = {
        {"an end closing nothing", stray_end, 4, "record 3 closes a region when none is open"},
        {"a region left open", left_open, 4, "record 4 ends the list with 1 region still open"},
        {"a record of another kind", odd_kind, 3,
         "record 2 has kind 2, not a region (1), an end of region (3) or the end of the list (0)"},
        {"a list running out of what may be read", endless, 4, "the mouse list runs out of the module at record 5"},
        {"no list at all", nullptr, 0, "the mouse list lies outside the module"},
    };
    for (const Case& c : cases) {
        // Accepts a range only when it lies wholly within the first readable_records records. For
        // the fifth record of `endless`, at + 1 is list + 5, past list + 4. With a null list and 0
        // records even the first read is refused.
        auto readable = [&](const void* address, size_t bytes) {
            auto at = static_cast<const MouseRect*>(address);
            return at >= c.list && at + bytes / sizeof(MouseRect) <= c.list + c.readable_records;
        };
        std::vector<MouseRegion> regions;
        std::string problem;
        EXPECT_FALSE(ReadMouseRegions(c.list, readable, regions, problem)) << c.name;
        EXPECT_EQ(problem, c.problem) << c.name;
    }
}

TEST(ValueMeaning, SaysWhatAKnownVariableHolds) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        uint32_t token;
        double value;
        double units;  // token 335
        const char* meaning;
    };
    // Feet are shown with their metres, 10000 x 0.3048 = 3048. The units value just below 2 still
    // reads as feet, so it is not rounded first. Token 342 is in sixteenths, 16212 / 16 = 1013.25,
    // and token 144 is scaled by 0.0525, which turns 11428.57... into 600. A token without a known
    // meaning gives an empty text.
    const Case cases[] = {
        {74, 2500, 2, "2500 m"},
        {74, 10000, 0, "10000 ft = 3048 m"},
        {74, 10000, 1.9999999999999998, "10000 ft = 3048 m"},
        {74, -100.5, 2, "-100.5 m"},
        {74, nan, 2, "not a number"},
        {74, inf, 0, "+infinity"},
        {335, 2, 2, "metres"},
        {335, 0, 0, "feet"},
        {335, nan, nan, "feet"},
        {342, 16212, 0, "1013.25 mb"},
        {342, 15200, 0, "950 mb"},
        {342, -inf, 0, "-infinity"},
        {144, 11428.571428571428, 0, "600 \u00B0C"},
        {144, 0, 0, "0 \u00B0C"},
        {999, 1, 0, ""},
    };
    for (const Case& c : cases) {
        // ValueMeaning asks for other variables through this function, since the text for an
        // altitude depends on token 335. Any other token it asked for would read as 0.
        auto value_of = [&](uint32_t token) { return token == 335 ? c.units : 0.0; };
        EXPECT_EQ(ValueMeaning(c.token, c.value, value_of), c.meaning)
            << "token " << c.token << " = " << c.value << " with 335 = " << c.units;
    }
}

TEST(ModulePaths, ABareNameIsLookedUpAmongTheBuiltModules) {
    EXPECT_EQ(ResolveModulePath("tarvik.gau"), ModulePath("tarvik.gau"));
    // A name that is not found comes back unchanged, so the message about the failed load can show
    // what the user typed.
    EXPECT_EQ(ResolveModulePath("no-such-module.gau"), "no-such-module.gau") << "left for the error";
    EXPECT_EQ(ResolveModulePath(".\\tarvik.gau"), ".\\tarvik.gau") << "a path is taken as given";
    std::string full = FullPath("tarvik.gau");
    EXPECT_TRUE(full.size() > 3 && full[1] == ':') << full;
}

}  // namespace
