// The display elements a gauge hands to the host: a static image, a needle, a text string. All three
// open with the same 60-byte ElementHeader. Elements are chained through ElementLists; the host
// follows the links, fills in its own words and calls the callbacks. The module never writes them.
#pragma once

#include "host_variable.h"

struct GaugeHeader;
struct ConditionList;
struct ElementList;

enum ElementKind : uint32_t {
    kStaticImage = 0,
    kNeedle = 1,
    kString = 2,
};

constexpr uint32_t kNoResource = 0xFFFFFFFF;

#pragma pack(push, 4)
struct ElementHeader {
    ElementKind kind;
    uint32_t resource_id;      // bitmap resource shown; kNoResource for strings
    PixelPair position;        // image: top-left; needle: centre of turn; string: box top-left
    uint32_t reserved_16[2];
    PixelPair pivot;           // needle: bitmap pixel held on `position`; (0, 0) otherwise
    GaugeHeader* gauge;        // the gauge this element belongs to
    uint32_t reserved_36;
    ElementList* next_list;    // elements that follow this one; null in the last of a chain
    ConditionList* conditions; // or null
    uint32_t draw_flags;       // option bits for the host, bits 0 to 2
    uint32_t reserved_52[2];
};
#pragma pack(pop)
RECORD_SIZE(ElementHeader, 60);
FIELD_AT(ElementHeader, kind, 0);
FIELD_AT(ElementHeader, resource_id, 4);
FIELD_AT(ElementHeader, position, 8);
FIELD_AT(ElementHeader, reserved_16, 16);
FIELD_AT(ElementHeader, pivot, 24);
FIELD_AT(ElementHeader, gauge, 32);
FIELD_AT(ElementHeader, reserved_36, 36);
FIELD_AT(ElementHeader, next_list, 40);
FIELD_AT(ElementHeader, conditions, 44);
FIELD_AT(ElementHeader, draw_flags, 48);
FIELD_AT(ElementHeader, reserved_52, 52);

// Every list in both gauges holds exactly one element, then the null end.
struct ElementList {
    ElementHeader* element;
    ElementHeader* end; // always null
};
RECORD_SIZE(ElementList, 8);
FIELD_AT(ElementList, element, 0);
FIELD_AT(ElementList, end, 4);

#pragma pack(push, 4)
struct StaticImageElement {
    ElementHeader header;   // kind kStaticImage
    uint32_t image_ref;     // stored by the host while it installs the element
    uint32_t reserved_64[4];
};
#pragma pack(pop)
RECORD_SIZE(StaticImageElement, 80);
FIELD_AT(StaticImageElement, header, 0);
FIELD_AT(StaticImageElement, image_ref, 60);
FIELD_AT(StaticImageElement, reserved_64, 64);

// A needle's value callback: handed the needle's own `source`, returns the needle value (an angle
// in degrees, or a value the host places through the needle's PointTable).
using NeedleValueFn = double(HOST_CALL*)(HostVariable* source);

// One entry of a needle's PointTable: the needle points from its `position` towards (x, y) when
// its value is `value`.
#pragma pack(push, 4)
struct PointTableEntry {
    int32_t x;
    int32_t y;
    double value;
    uint32_t reserved_16[2];
};
#pragma pack(pop)
RECORD_SIZE(PointTableEntry, 24);
FIELD_AT(PointTableEntry, x, 0);
FIELD_AT(PointTableEntry, y, 4);
FIELD_AT(PointTableEntry, value, 8);
FIELD_AT(PointTableEntry, reserved_16, 16);

// A needle's PointTable: `count` entries back to back, in ascending order of value. The needle's
// `points` holds the address of the first entry and `point_count` the count.
template <uint32_t count>
struct PointTable {
    static constexpr uint32_t kCount = count;
    PointTableEntry entries[count];
};
RECORD_SIZE(PointTable<2>, 48);

#pragma pack(push, 4)
struct NeedleElement {
    ElementHeader header;   // kind kNeedle
    HostVariable source;    // the module sets the token; the host keeps the value current
    NeedleValueFn value_fn;
    uint32_t reserved_92[3];
    int32_t param_x;
    int32_t param_y;
    PointTableEntry* points; // or null
    uint32_t point_count;    // 0 when `points` is null
    uint32_t param_c;
    uint32_t reserved_124[25];
};
#pragma pack(pop)
RECORD_SIZE(NeedleElement, 224);
FIELD_AT(NeedleElement, header, 0);
FIELD_AT(NeedleElement, source, 60);
FIELD_AT(NeedleElement, source.token, 60);
FIELD_AT(NeedleElement, source.value, 72);
FIELD_AT(NeedleElement, value_fn, 88);
FIELD_AT(NeedleElement, reserved_92, 92);
FIELD_AT(NeedleElement, param_x, 104);
FIELD_AT(NeedleElement, param_y, 108);
FIELD_AT(NeedleElement, points, 112);
FIELD_AT(NeedleElement, point_count, 116);
FIELD_AT(NeedleElement, param_c, 120);
FIELD_AT(NeedleElement, reserved_124, 124);

// A string's text callback: writes the readout into the buffer its element's `text` holds and
// returns the number shown. The host's argument carries nothing the callback needs.
using StringTextFn = double(HOST_CALL*)(uint32_t unused);

constexpr uint32_t kFontWeightNormal = 400;
constexpr uint32_t kDefaultCharset = 1;
constexpr uint32_t kTextSingleLine = 0x20;
constexpr uint32_t kTextCentredVertically = 0x04;
constexpr uint32_t kTextCentred = 0x01;

// A text box's extent in pixels, measured from the element's `position`.
struct BoxSize {
    int32_t width;
    int32_t height;
};
RECORD_SIZE(BoxSize, 8);
FIELD_AT(BoxSize, width, 0);
FIELD_AT(BoxSize, height, 4);

#pragma pack(push, 4)
struct StringElement {
    ElementHeader header;   // kind kString, resource_id kNoResource
    uint32_t reserved_60[27];
    StringTextFn text_fn;
    uint32_t reserved_172[3];
    char* text;             // the host's text buffer, stored before the first callback
    uint32_t reserved_188;
    BoxSize box;            // measured from `position`
    uint32_t reserved_200[2];
    uint32_t fore_color;      // 0x00BBGGRR
    uint32_t back_color;
    uint32_t highlight_color;
    uint32_t reserved_220[7];
    char font_face[32];     // zero-filled
    uint32_t font_weight;
    uint32_t font_charset;
    uint32_t text_format;
    uint32_t char_count;    // characters in the readout: the field width of its format
    uint32_t reserved_296[4];
};
#pragma pack(pop)
RECORD_SIZE(StringElement, 312);
FIELD_AT(StringElement, header, 0);
FIELD_AT(StringElement, reserved_60, 60);
FIELD_AT(StringElement, text_fn, 168);
FIELD_AT(StringElement, reserved_172, 172);
FIELD_AT(StringElement, text, 184);
FIELD_AT(StringElement, reserved_188, 188);
FIELD_AT(StringElement, box, 192);
FIELD_AT(StringElement, box.width, 192);
FIELD_AT(StringElement, box.height, 196);
FIELD_AT(StringElement, reserved_200, 200);
FIELD_AT(StringElement, fore_color, 208);
FIELD_AT(StringElement, back_color, 212);
FIELD_AT(StringElement, highlight_color, 216);
FIELD_AT(StringElement, reserved_220, 220);
FIELD_AT(StringElement, font_face, 248);
FIELD_AT(StringElement, font_weight, 280);
FIELD_AT(StringElement, font_charset, 284);
FIELD_AT(StringElement, text_format, 288);
FIELD_AT(StringElement, char_count, 292);
FIELD_AT(StringElement, reserved_296, 296);
