/*
 * Builds the tables of expected fields that tests hold against a module's memory, one function per
 * record. The element tables build on each other: ElementHeaderLayout supplies bytes 0 to 59, the
 * static image, needle and string functions append their rows from offset 60, and the needle
 * embeds HostVariableLayout there. Rows run on without gaps, so changing one field's width means
 * moving the rows after it and the matching size constant.
 */
#include "record_layouts.h"

#include <deque>
#include <string>

namespace {
// Row names must outlive the rows; prefixed names are kept here for the program's life.
const char* Kept(std::string name) {
    // A deque leaves its existing elements in place when it grows at the end, so pointers handed
    // out earlier stay valid; a vector could move the strings and break them. Each call adds an
    // entry, even for a name already kept.
    static std::deque<std::string> names;
    return names.emplace_back(std::move(name)).c_str();
}
}  // namespace

// The two flags choose between a pointer and null: with has_next true, next_list must name 8
// writable bytes; with it false, the word must be 0.
Layout ElementHeaderLayout(const ElementHeaderValues& h) {
    return {
        Word("kind", 0, h.kind),
        Word("resource_id", 4, h.resource_id),
        Word("position.x", 8, h.position_x),
        Word("position.y", 12, h.position_y),
        Zero("reserved", 16, 8),
        Word("pivot.x", 24, h.pivot_x),
        Word("pivot.y", 28, h.pivot_y),
        AddressOf("gauge", 32, h.gauge, "the GaugeHeader"),
        Zero("reserved", 36, 4),
        h.has_next ? WritableRecord("next_list", 40, 8) : Word("next_list", 40, 0),
        h.has_conditions ? WritableRecord("conditions", 44, 24) : Word("conditions", 44, 0),
        Word("draw_flags", 48, h.draw_flags),
        Zero("reserved", 52, 8),
    };
}

Layout StaticImageLayout(const ElementHeaderValues& header) {
    return ElementHeaderLayout(header) + Layout{
        Zero("image_ref (host)", 60, 4),
        Zero("reserved", 64, 16),
    };
}

// With prefix "source." and offset 60, token is expected at 60, value at 72 and the last host
// words at 80 to 87.
Layout HostVariableLayout(const char* prefix, uint32_t offset, uint32_t token) {
    std::string p = prefix;
    return {
        Word(Kept(p + "token"), offset + 0, token),
        Zero(Kept(p + "host word 4"), offset + 4, 4),
        Zero(Kept(p + "host word 8"), offset + 8, 4),
        Double(Kept(p + "value"), offset + 12, 0.0),
        Zero(Kept(p + "host words 20"), offset + 20, 8),
    };
}

// point_count sets both the count word and the size that points must cover: 2 asks for 48 writable
// bytes.
Layout NeedleLayout(const ElementHeaderValues& header, const NeedleValues& n) {
    return ElementHeaderLayout(header) + HostVariableLayout("source.", 60, n.token) + Layout{
        Routine("value_fn", 88),
        Zero("reserved", 92, 12),
        Word("param_x", 104, n.param_x),
        Word("param_y", 108, n.param_y),
        n.point_count ? WritableRecord("points", 112, n.point_count * 24) : Word("points", 112, 0),
        Word("point_count", 116, n.point_count),
        Word("param_c", 120, n.param_c),
        Zero("reserved", 124, 100),
    };
}

Layout StringLayout(const ElementHeaderValues& header, const StringValues& s) {
    return ElementHeaderLayout(header) + Layout{
        Zero("reserved", 60, 108),
        Routine("text_fn", 168),
        Zero("reserved", 172, 12),
        Zero("text (host)", 184, 4),
        Zero("reserved", 188, 4),
        Word("box.width", 192, s.box_width),
        Word("box.height", 196, s.box_height),
        Zero("reserved", 200, 8),
        Word("fore_color", 208, s.fore_color),
        Word("back_color", 212, s.back_color),
        Word("highlight_color", 216, s.highlight_color),
        Zero("reserved", 220, 28),
        Text("font_face", 248, 32, s.font_face),
        Word("font_weight", 280, s.font_weight),
        Word("font_charset", 284, s.font_charset),
        Word("text_format", 288, s.text_format),
        Word("char_count", 292, s.char_count),
        Zero("reserved", 296, 16),
    };
}

// cursor_code is expected to be -1 in every record, end records included.
Layout MouseRectLayout(uint32_t kind, int32_t x, int32_t y, int32_t w, int32_t h,
                       uint32_t help_code) {
    return {
        Word("kind", 0, kind),
        Word("box.x", 4, x),
        Word("box.y", 8, y),
        Word("box.w", 12, w),
        Word("box.h", 16, h),
        Word("cursor_code", 20, -1),
        Word("help_code", 24, help_code),
        Zero("reserved", 28, 16),
    };
}

Layout PointEntryLayout(int32_t x, int32_t y, double value) {
    return {
        Word("x", 0, x),
        Word("y", 4, y),
        Double("value", 8, value),
        Zero("reserved (host)", 16, 8),
    };
}
