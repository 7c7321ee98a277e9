// tarvik.gau as the host finds it at load: the header, the element chain walked from it, every byte
// of every element, the mouse list and the three stand-alone variables, with the values of the
// altimeter's tables. The rules every module's records follow are checked in module_records_test.
#include <gtest/gtest.h>

#include "walked_gauge.h"
#include "record_layouts.h"

namespace {

struct ExpectedElement {
    const char* name;
    uint32_t bytes;
    Layout layout;
};

// The altimeter's five elements in link order, with the values of its element tables.
std::vector<ExpectedElement> AltimeterElements(uint32_t header) {
    const StringValues readout = {
        .box_width = 0, .box_height = 40,
        .fore_color = 0x00FFFFFF, .back_color = 0x00282828, .highlight_color = 0x00FFFFFF,
        .font_face = "Courier New",
        .font_weight = 400, .font_charset = 1, .text_format = 0x25, .char_count = 0,
    };
    StringValues altitude = readout;
    altitude.box_width = 135;
    altitude.char_count = 5;
    StringValues pressure = readout;
    pressure.box_width = 96;
    pressure.char_count = 4;
    const NeedleValues hand = {
        .token = 74, .param_x = 12, .param_y = 155, .point_count = 0, .param_c = 0,
    };
    return {
        {"AltimeterBackground", kStaticImageBytes, StaticImageLayout({
            .kind = 0, .resource_id = 4096, .position_x = 0, .position_y = 0,
            .pivot_x = 0, .pivot_y = 0, .gauge = header, .has_next = true,
            .has_conditions = false, .draw_flags = 7})},
        {"AltitudeReadout", kStringBytes, StringLayout({
            .kind = 2, .resource_id = 0xFFFFFFFF, .position_x = 84, .position_y = 88,
            .pivot_x = 0, .pivot_y = 0, .gauge = header, .has_next = true,
            .has_conditions = false, .draw_flags = 6}, altitude)},
        {"PressureReadout", kStringBytes, StringLayout({
            .kind = 2, .resource_id = 0xFFFFFFFF, .position_x = 104, .position_y = 174,
            .pivot_x = 0, .pivot_y = 0, .gauge = header, .has_next = true,
            .has_conditions = false, .draw_flags = 6}, pressure)},
        {"ShortHand", kNeedleBytes, NeedleLayout({
            .kind = 1, .resource_id = 8192, .position_x = 154, .position_y = 154,
            .pivot_x = 12, .pivot_y = 12, .gauge = header, .has_next = true,
            .has_conditions = false, .draw_flags = 7}, hand)},
        {"LongHand", kNeedleBytes, NeedleLayout({
            .kind = 1, .resource_id = 12288, .position_x = 154, .position_y = 154,
            .pivot_x = 12, .pivot_y = 12, .gauge = header, .has_next = false,
            .has_conditions = false, .draw_flags = 7}, hand)},
    };
}

class AltimeterRecords : public WalkedGauge {
protected:
    AltimeterRecords() : WalkedGauge("tarvik.gau") {}
};

TEST_F(AltimeterRecords, HeaderNamesTheAltimeter) {
    ExpectLayout("GaugeHeader", gauge.header, 88, {
        Word("layout_version", 0, 610),
        Name("gauge_name", 4, "Altimeter"),
        WritableRecord("top_elements", 8, 8),
        Routine("GaugeQuery", 12),
        Routine("GaugeInstall", 16),
        Routine("GaugeInitialize", 20),
        Routine("GaugeUpdate", 24),
        Routine("GaugeGenerate", 28),
        Routine("GaugeDraw", 32),
        Routine("GaugeKill", 36),
        Zero("reserved", 40, 4),
        Word("nominal_size", 44, 80),
        Zero("reserved", 48, 40),
    }, *gauge.image);
}

TEST_F(AltimeterRecords, ChainHasFiveElementsInLinkOrder) {
    struct Link {
        const char* name;
        uint32_t kind;
    };
    const Link links[] = {
        {"AltimeterBackground", 0}, {"AltitudeReadout", 2}, {"PressureReadout", 2},
        {"ShortHand", 1}, {"LongHand", 1},
    };
    ASSERT_EQ(chain.elements.size(), std::size(links))
        << "expected the walk from top_elements to visit 5 elements";
    EXPECT_EQ(chain.last_next_list, 0u) << "expected LongHand's next_list to be null";
    for (size_t i = 0; i < std::size(links); ++i)
        EXPECT_EQ(WordAt(element(i)), links[i].kind)
            << "element " << i + 1 << ", expected " << links[i].name << ": kind";
}

TEST_F(AltimeterRecords, EveryElementByteAtLoad) {
    std::vector<ExpectedElement> expected = AltimeterElements(gauge.header);
    ASSERT_EQ(chain.elements.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ExpectLayout(expected[i].name, element(i), expected[i].bytes, expected[i].layout,
                     *gauge.image);
}

TEST_F(AltimeterRecords, EachElementNamesItsOwnCallback) {
    ASSERT_EQ(chain.elements.size(), 5u);
    EXPECT_NE(WordAt(element(1) + 168), WordAt(element(2) + 168))
        << "expected AltitudeReadout and PressureReadout to have different text_fn";
    EXPECT_NE(WordAt(element(3) + 88), WordAt(element(4) + 88))
        << "expected ShortHand and LongHand to have different value_fn";
}

TEST_F(AltimeterRecords, MouseListHasOneRegion) {
    HandedOver handed = CallKillAndInitialize(*gauge.image, gauge.import_table, gauge.header);
    ASSERT_NE(handed.mouse_list, 0u) << "GaugeKill made these calls:\n" << handed.calls;
    ASSERT_TRUE(gauge.image->in_writable_data(handed.mouse_list, 3 * kMouseRectBytes))
        << "expected 132 bytes of mouse list in writable data at "
        << gauge.image->describe(handed.mouse_list);

    const ImageSection* data = gauge.image->section_of(handed.mouse_list);
    MouseListShape shape = ReadMouseList(Bytes(handed.mouse_list),
                                         (data->start + data->size - handed.mouse_list) / 44);
    EXPECT_EQ(shape.kinds, (std::vector<uint32_t>{1, 3, 0}))
        << "expected a region, its end and the end of list";

    const struct {
        const char* name;
        Layout layout;
    } records[] = {
        {"AltimeterMouseRects[0] (region)", MouseRectLayout(1, 0, 0, 0, 0, 0xA001)},
        {"AltimeterMouseRects[1] (end of region)", MouseRectLayout(3, 0, 0, 0, 0, 0)},
        {"AltimeterMouseRects[2] (end of list)", MouseRectLayout(0, 0, 0, 0, 0, 0)},
    };
    for (size_t i = 0; i < std::size(records); ++i)
        ExpectLayout(records[i].name, handed.mouse_list + uint32_t(i) * kMouseRectBytes,
                     kMouseRectBytes, records[i].layout, *gauge.image);
}

TEST_F(AltimeterRecords, StandaloneVariablesHoldOnlyTheirTokens) {
    HandedOver handed = CallKillAndInitialize(*gauge.image, gauge.import_table, gauge.header);
    const struct {
        const char* name;
        uint32_t token;
    } variables[] = {{"UnitsVar", 335}, {"AltitudeVar", 74}, {"PressureVar", 342}};
    ASSERT_EQ(handed.variables.size(), std::size(variables))
        << "expected GaugeInitialize to hand three variables to InitializeVariable; calls:\n"
        << handed.calls;
    for (size_t i = 0; i < std::size(variables); ++i) {
        uint32_t address = handed.variables[i];
        ExpectLayout(variables[i].name, address, kHostVariableBytes,
                     HostVariableLayout("", 0, variables[i].token), *gauge.image);
    }
}

}  // namespace
