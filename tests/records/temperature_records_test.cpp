// morvel.gau as the host finds it at load: the header, the element chain walked from it, every byte
// of every element, the main needle's point table, the shared condition list and the mouse list,
// with the values of the temperature gauge's tables. The rules every module's records follow are
// checked in module_records_test.
#include <gtest/gtest.h>

#include "walked_gauge.h"
#include "record_layouts.h"

namespace {

// bytes and layout must describe the same record type, since both go to ExpectLayout together.
struct ExpectedElement {
    const char* name;
    uint32_t bytes;
    Layout layout;
};

// The temperature gauge's three elements in link order, with the values of its element table.
std::vector<ExpectedElement> TemperatureElements(uint32_t header) {
    // Order matters, because row i is compared with element(i) of the walked chain. The header
    // address is passed in since it is known only once the module is loaded. Only MainNeedle has
    // has_next false, so only its row expects a null next_list.
    return {
        {"TemperatureBackground", kStaticImageBytes, StaticImageLayout({
            .kind = 0, .resource_id = 4096, .position_x = 0, .position_y = 0,
            .pivot_x = 0, .pivot_y = 0, .gauge = header, .has_next = true,
            .has_conditions = false, .draw_flags = 5})},
        {"SecondNeedle", kNeedleBytes, NeedleLayout({
            .kind = 1, .resource_id = 12288, .position_x = 214, .position_y = 315,
            .pivot_x = 5, .pivot_y = 7, .gauge = header, .has_next = true,
            .has_conditions = true, .draw_flags = 7},
            {.token = 144, .param_x = 0, .param_y = 0, .point_count = 0, .param_c = 6})},
        {"MainNeedle", kNeedleBytes, NeedleLayout({
            .kind = 1, .resource_id = 8192, .position_x = 212, .position_y = 210,
            .pivot_x = 26, .pivot_y = 7, .gauge = header, .has_next = false,
            .has_conditions = true, .draw_flags = 7},
            {.token = 144, .param_x = 0, .param_y = 0, .point_count = 2, .param_c = 6})},
    };
}

// The module is loaded and its chain walked afresh for each test. A failed assertion in SetUp
// keeps the test body from running, so the tests use gauge and chain without checking them again.
class TemperatureRecords : public WalkedGauge {
protected:
    TemperatureRecords() : WalkedGauge("morvel.gau") {}
};

// The rows account for all 88 bytes, with the seven routine addresses one word apart from 12 to
// 36.
TEST_F(TemperatureRecords, HeaderNamesTheTemperatureGauge) {
    ExpectLayout("GaugeHeader", gauge.header, 88, {
        Word("layout_version", 0, 610),
        Name("gauge_name", 4, "morvel"),
        WritableRecord("top_elements", 8, 8),
        Routine("GaugeQuery", 12),
        Routine("GaugeInstall", 16),
        Routine("GaugeInitialize", 20),
        Routine("GaugeUpdate", 24),
        Routine("GaugeGenerate", 28),
        Routine("GaugeDraw", 32),
        Routine("GaugeKill", 36),
        Zero("reserved", 40, 4),
        Word("nominal_size", 44, 100),
        Zero("reserved", 48, 40),
    }, *gauge.image);
}

TEST_F(TemperatureRecords, ChainHasThreeElementsInLinkOrder) {
    struct Link {
        const char* name;
        uint32_t kind;
    };
    const Link links[] = {
        {"TemperatureBackground", 0},
        {"SecondNeedle", 1},
        {"MainNeedle", 1},
    };
    // Fatal, because the loop below indexes the chain and links with the same i: a chain of 2
    // would make element(2) throw from at().
    ASSERT_EQ(chain.elements.size(), std::size(links))
        << "expected the walk from top_elements to visit 3 elements";
    EXPECT_EQ(chain.last_next_list, 0u) << "expected MainNeedle's next_list to be null";
    for (size_t i = 0; i < std::size(links); ++i)
        EXPECT_EQ(WordAt(element(i)), links[i].kind)
            << "element " << i + 1 << ", expected " << links[i].name << ": kind";
}

TEST_F(TemperatureRecords, EveryElementByteAtLoad) {
    std::vector<ExpectedElement> expected = TemperatureElements(gauge.header);
    ASSERT_EQ(chain.elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ExpectLayout(expected[i].name, element(i), expected[i].bytes, expected[i].layout,
                     *gauge.image);
    // Both layouts carry the same Routine row at 88, which names no particular address, so two
    // needles sharing one function would not show there.
    EXPECT_NE(WordAt(element(1) + 88), WordAt(element(2) + 88))
        << "expected SecondNeedle and MainNeedle to have different value_fn";
}

TEST_F(TemperatureRecords, MainNeedlePointsAscendAcrossTheDial) {
    ASSERT_EQ(chain.elements.size(), 3u);
    uint32_t points = WordAt(element(2) + 112);
    // Stops the test before the two entries are read through an address outside the module's
    // writable data.
    ASSERT_TRUE(gauge.image->in_writable_data(points, 2 * kPointEntryBytes))
        << "expected MainNeedle.points to name 48 bytes of writable data, got "
        << gauge.image->describe(points);
    ExpectLayout("MainNeedlePoints[0]", points, kPointEntryBytes, PointEntryLayout(120, 300, 0.0),
                 *gauge.image);
    // The second entry starts 24 bytes on. Between the two, x goes from 120 to 302 while the value
    // goes from 0 to 1200, and y stays at 300.
    ExpectLayout("MainNeedlePoints[1]", points + kPointEntryBytes, kPointEntryBytes,
                 PointEntryLayout(302, 300, 1200.0), *gauge.image);
}

TEST_F(TemperatureRecords, BothNeedlesShareOneConditionList) {
    ASSERT_EQ(chain.elements.size(), 3u);
    uint32_t second = WordAt(element(1) + 44);
    uint32_t main = WordAt(element(2) + 44);
    EXPECT_EQ(second, main) << "expected SecondNeedle.conditions and MainNeedle.conditions to "
                               "name the same list";
    // With equal addresses, one check covers both needles. The 24 bytes are three 8-byte entries:
    // code 1 with response 3, the zero code that ends the list, and a last entry expected zero.
    ExpectLayout("NeedleConditions", main, kConditionListBytes, {
        Word("entries[0].condition_code", 0, 1),
        Word("entries[0].response_code", 4, 3),
        Word("entries[1].condition_code (end of the list)", 8, 0),
        Word("entries[1].response_code", 12, 0),
        Zero("entries[2]", 16, 8),
    }, *gauge.image);
}

TEST_F(TemperatureRecords, MouseListNestsTheDialInAnEmptyRegion) {
    // The mouse list's address is taken from the calls the module makes here, not from the element
    // chain.
    HandedOver handed = CallKillAndInitialize(*gauge.image, gauge.import_table, gauge.header);
    ASSERT_NE(handed.mouse_list, 0u) << "GaugeKill made these calls:\n" << handed.calls;
    ASSERT_TRUE(gauge.image->in_writable_data(handed.mouse_list, 5 * kMouseRectBytes))
        << "expected 220 bytes of mouse list in writable data at "
        << gauge.image->describe(handed.mouse_list);

    const ImageSection* data = gauge.image->section_of(handed.mouse_list);
    // The second argument is the number of whole records that fit between the list's start and the
    // end of its section, which bounds the read even if the end record is missing: 500 bytes left
    // give 11. Using the section relies on the assertion above.
    MouseListShape shape = ReadMouseList(Bytes(handed.mouse_list),
                                         (data->start + data->size - handed.mouse_list) / 44);
    // Kind 1 opens a region, 3 closes one and 0 ends the list, so the depth runs 1, 2, 1, 0 before
    // the end.
    EXPECT_EQ(shape.kinds, (std::vector<uint32_t>{1, 1, 3, 3, 0}))
        << "expected a region holding a region, two ends of region and the end of list";

    const struct {
        const char* name;
        Layout layout;
    } records[] = {
        {"TemperatureMouseRects[0] (outer region)", MouseRectLayout(1, 0, 0, 0, 0, 0)},
        {"TemperatureMouseRects[1] (dial region)", MouseRectLayout(1, 0, 0, 380, 370, 0xA411)},
        {"TemperatureMouseRects[2] (end of region)", MouseRectLayout(3, 0, 0, 0, 0, 0)},
        {"TemperatureMouseRects[3] (end of region)", MouseRectLayout(3, 0, 0, 0, 0, 0)},
        {"TemperatureMouseRects[4] (end of list)", MouseRectLayout(0, 0, 0, 0, 0, 0)},
    };
    for (size_t i = 0; i < std::size(records); ++i)
        ExpectLayout(records[i].name, handed.mouse_list + uint32_t(i) * kMouseRectBytes,
                     kMouseRectBytes, records[i].layout, *gauge.image);
}

TEST_F(TemperatureRecords, InitializeHandsOverNoVariables) {
    // Each needle holds token 144 in its own source variable at offset 60, which
    // EveryElementByteAtLoad checks, so the list of variables handed over should be empty.
    HandedOver handed = CallKillAndInitialize(*gauge.image, gauge.import_table, gauge.header);
    EXPECT_TRUE(handed.variables.empty())
        << "the needles read their own sources: GaugeInitialize initialises no variable; calls:\n"
        << handed.calls;
}

}  // namespace
