// The byte layouts the host reads, written out as tables of offsets and widths, with the values a
// gauge puts in each field passed in by the gauge's own test. Every reserved and host-owned range
// has its own row, expected zero: that is how the host finds them at load.
#pragma once

#include "field_table.h"

// The 60 bytes that open every element.
struct ElementHeaderValues {
    uint32_t kind;
    uint32_t resource_id;
    int32_t position_x, position_y;
    int32_t pivot_x, pivot_y;
    uint32_t gauge;         // address of the gauge's GaugeHeader
    bool has_next;          // next_list names a one-element list; false in the last element
    bool has_conditions;    // conditions names a 24-byte ConditionList
    uint32_t draw_flags;
};

struct NeedleValues {
    uint32_t token;
    int32_t param_x, param_y;
    uint32_t point_count;   // points names that many 24-byte entries; 0: points is null
    uint32_t param_c;
};

struct StringValues {
    int32_t box_width, box_height;
    uint32_t fore_color, back_color, highlight_color;
    const char* font_face;
    uint32_t font_weight, font_charset, text_format, char_count;
};

constexpr uint32_t kStaticImageBytes = 80;
constexpr uint32_t kNeedleBytes = 224;
constexpr uint32_t kStringBytes = 312;
constexpr uint32_t kHostVariableBytes = 28;
constexpr uint32_t kMouseRectBytes = 44;
constexpr uint32_t kPointEntryBytes = 24;
constexpr uint32_t kConditionListBytes = 24;

Layout ElementHeaderLayout(const ElementHeaderValues& header);
Layout StaticImageLayout(const ElementHeaderValues& header);
Layout NeedleLayout(const ElementHeaderValues& header, const NeedleValues& needle);
Layout StringLayout(const ElementHeaderValues& header, const StringValues& string);

// A HostVariable that holds only its token: what the host finds at load.
Layout HostVariableLayout(const char* prefix, uint32_t offset, uint32_t token);

// One MouseRect: end records pass kind 3 or 0 and a zero box and help code.
Layout MouseRectLayout(uint32_t kind, int32_t x, int32_t y, int32_t w, int32_t h,
                       uint32_t help_code);

// One PointTable entry.
Layout PointEntryLayout(int32_t x, int32_t y, double value);
