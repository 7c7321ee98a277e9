// Builders for a gauge's element records. Each takes the gauge's header and a table row of the
// values a gauge chooses, and sets everything else itself: the record's `kind`, the words that
// kind fixes (a string's `resource_id`, the pivot of images and strings), a needle's `source`
// holding only its token, `points` and `point_count` from one table, and zero in every host-owned
// and reserved word. They run while the module is compiled, and a row that no host could use
// (no callback, a bitmap number that is no resource number, a colour with its top byte set)
// stops the build with the reason in the compiler's message.
//
// The rows name their fields in the order the record has them (a C++ rule for designated
// initialisers). A field a row leaves out is zero (a string's font weight, character set and text
// format: normal, the default set, one line centred both ways), which is what the host expects of
// every optional one.
#pragma once

#include "build_checks.h"
#include "element_records.h"

namespace element_rules {

using build_check::Require;

// A bitmap is loaded by number, and resource numbers are 16-bit.
constexpr bool IsResourceNumber(uint32_t id) { return id >= 1 && id <= 0xFFFF; }

// Colours are 0x00BBGGRR.
constexpr bool IsColour(uint32_t colour) { return (colour >> 24) == 0; }

// The host reads option bits 0 to 2 only.
constexpr uint32_t kDrawFlagBits = 0x7;

}  // namespace element_rules

// The one-element list that holds `element`, as every `next_list` and `top_elements` names it:
// `&ListOf<SecondNeedle>` is the list {SecondNeedle, end}.
template <auto& element>
constinit ElementList ListOf = {&element.header, nullptr};

// A needle's point table, with the count that goes with it, so the two cannot disagree.
struct NeedlePoints {
    PointTableEntry* entries = nullptr;
    uint32_t count = 0;

    constexpr NeedlePoints() = default;
    template <uint32_t count_>
    constexpr NeedlePoints(PointTable<count_>& table) : entries(table.entries), count(count_) {}
};

struct StaticImageRow {
    uint32_t bitmap;            // resource number of the bitmap shown
    PixelPair position;         // where its top-left corner goes; (0, 0) for a background
    ElementList* next;          // &ListOf<NextElement>, or null in the last element
    ConditionList* conditions;  // or null
    uint32_t draw_flags;        // for the host, bits 0 to 2
};

struct NeedleRow {
    uint32_t bitmap;            // resource number of the needle's bitmap
    PixelPair position;         // the point of the face about which it turns
    PixelPair pivot;            // the pixel of its bitmap held on `position`
    ElementList* next;
    ConditionList* conditions;
    uint32_t draw_flags;
    uint32_t token;             // the host variable the needle's own `source` names
    NeedleValueFn value_fn;     // handed that `source`, returns the angle or the table value
    int32_t param_x;            // param_x, param_y, param_c: for the host
    int32_t param_y;
    NeedlePoints points;        // a PointTable, or none: then the value is an angle in degrees
    uint32_t param_c;
};

struct StringRow {
    PixelPair position;         // the text box's top-left corner
    ElementList* next;
    ConditionList* conditions;
    uint32_t draw_flags;
    StringTextFn text_fn;       // writes the text into the buffer the element's `text` holds
    BoxSize box;                // measured from `position`
    uint32_t fore_color;        // 0x00BBGGRR
    uint32_t back_color;
    uint32_t highlight_color;
    char font_face[32];         // e.g. "Courier New"
    uint32_t font_weight = kFontWeightNormal;
    uint32_t font_charset = kDefaultCharset;
    uint32_t text_format = kTextSingleLine | kTextCentredVertically | kTextCentred;
    uint32_t char_count;        // characters the readout writes: its format's field width
};

constexpr ElementHeader ElementHeaderOf(GaugeHeader& gauge, ElementKind kind, uint32_t resource_id,
                                        PixelPair position, PixelPair pivot, ElementList* next,
                                        ConditionList* conditions, uint32_t draw_flags) {
    element_rules::Require((draw_flags & ~element_rules::kDrawFlagBits) == 0,
                           "draw_flags holds bits the host does not read: only bits 0 to 2 (0 to 7)");
    return {
        .kind = kind,
        .resource_id = resource_id,
        .position = position,
        .reserved_16 = {},
        .pivot = pivot,
        .gauge = &gauge,
        .reserved_36 = 0,
        .next_list = next,
        .conditions = conditions,
        .draw_flags = draw_flags,
        .reserved_52 = {},
    };
}

consteval StaticImageElement StaticImage(GaugeHeader& gauge, const StaticImageRow& row) {
    element_rules::Require(element_rules::IsResourceNumber(row.bitmap),
                           "a static image shows a bitmap: give its resource number, 1 to 65535");
    return {
        .header = ElementHeaderOf(gauge, kStaticImage, row.bitmap, row.position, {0, 0}, row.next,
                                  row.conditions, row.draw_flags),
        .image_ref = 0,
        .reserved_64 = {},
    };
}

consteval NeedleElement Needle(GaugeHeader& gauge, const NeedleRow& row) {
    element_rules::Require(element_rules::IsResourceNumber(row.bitmap),
                           "a needle shows a bitmap: give its resource number, 1 to 65535");
    element_rules::Require(row.value_fn != nullptr,
                           "a needle needs its value callback (.value_fn)");
    element_rules::Require(row.token != 0,
                           "a needle's source names a host variable: give its token (.token)");
    return {
        .header = ElementHeaderOf(gauge, kNeedle, row.bitmap, row.position, row.pivot, row.next,
                                  row.conditions, row.draw_flags),
        .source = {.token = row.token, .host_word_a = 0, .host_word_b = 0, .value = 0.0,
                   .host_tail = {}},
        .value_fn = row.value_fn,
        .reserved_92 = {},
        .param_x = row.param_x,
        .param_y = row.param_y,
        .points = row.points.entries,
        .point_count = row.points.count,
        .param_c = row.param_c,
        .reserved_124 = {},
    };
}

consteval StringElement String(GaugeHeader& gauge, const StringRow& row) {
    element_rules::Require(row.text_fn != nullptr, "a string needs its text callback (.text_fn)");
    element_rules::Require(row.box.width > 0 && row.box.height > 0,
                           "a string's box needs a width and a height");
    element_rules::Require(row.char_count > 0,
                           "char_count is the readout's field width: at least 1");
    element_rules::Require(row.font_face[0] != 0, "a string needs a font_face");
    element_rules::Require(element_rules::IsColour(row.fore_color) &&
                               element_rules::IsColour(row.back_color) &&
                               element_rules::IsColour(row.highlight_color),
                           "a colour is 0x00BBGGRR: its top byte must be zero");
    StringElement string = {
        .header = ElementHeaderOf(gauge, kString, kNoResource, row.position, {0, 0}, row.next,
                                  row.conditions, row.draw_flags),
        .reserved_60 = {},
        .text_fn = row.text_fn,
        .reserved_172 = {},
        .text = nullptr,
        .reserved_188 = 0,
        .box = row.box,
        .reserved_200 = {},
        .fore_color = row.fore_color,
        .back_color = row.back_color,
        .highlight_color = row.highlight_color,
        .reserved_220 = {},
        .font_face = {},
        .font_weight = row.font_weight,
        .font_charset = row.font_charset,
        .text_format = row.text_format,
        .char_count = row.char_count,
        .reserved_296 = {},
    };
    for (int i = 0; i < 32; ++i) string.font_face[i] = row.font_face[i];
    return string;
}
