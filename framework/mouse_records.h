// Mouse areas and condition lists: two small formats the host reads and the module never touches.
#pragma once

#include "build_checks.h"
#include "layout.h"

enum MouseRectKind : uint32_t {
    kEndOfList = 0,
    kRegion = 1,
    kEndOfRegion = 3,
};

constexpr int32_t kNoCursor = -1;

// A region's area in pixels of the gauge's background: top-left corner (x, y), width w, height h.
// All zero is a valid box: the host takes it as the whole gauge.
struct MouseBox {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};
RECORD_SIZE(MouseBox, 16);
FIELD_AT(MouseBox, x, 0);
FIELD_AT(MouseBox, y, 4);
FIELD_AT(MouseBox, w, 8);
FIELD_AT(MouseBox, h, 12);

// A mouse list is a run of MouseRects back to back: a region opens with kRegion and closes at the
// next kEndOfRegion still open, so regions nest; kEndOfList ends the run once every region is closed.
#pragma pack(push, 4)
struct MouseRect {
    MouseRectKind kind;
    MouseBox box;         // region: its area; zero in end records
    int32_t cursor_code;  // kNoCursor in every record, end records too
    uint32_t help_code;   // region: a host-defined code; 0 in end records
    uint32_t reserved_28[4];
};
#pragma pack(pop)
RECORD_SIZE(MouseRect, 44);
FIELD_AT(MouseRect, kind, 0);
FIELD_AT(MouseRect, box, 4);
FIELD_AT(MouseRect, box.x, 4);
FIELD_AT(MouseRect, box.y, 8);
FIELD_AT(MouseRect, box.w, 12);
FIELD_AT(MouseRect, box.h, 16);
FIELD_AT(MouseRect, cursor_code, 20);
FIELD_AT(MouseRect, help_code, 24);
FIELD_AT(MouseRect, reserved_28, 28);

constexpr MouseRect Region(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t help_code) {
    return {kRegion, {x, y, w, h}, kNoCursor, help_code, {}};
}
constexpr MouseRect EndOfRegion() { return {kEndOfRegion, {}, kNoCursor, 0, {}}; }
constexpr MouseRect EndOfList() { return {kEndOfList, {}, kNoCursor, 0, {}}; }

// A gauge's mouse list: `count` records back to back, the last of them the end of list.
template <uint32_t count>
struct MouseList {
    MouseRect rects[count];
};
RECORD_SIZE(MouseList<3>, 3 * 44);

// The list of `rects`, checked while the module is compiled: every region closed by an end of
// region, innermost first, and the end of list last, with no region still open before it. A host
// reads on from the first record until that end, so a list that lacks it is read past its end.
template <class... Rects>
consteval MouseList<sizeof...(Rects)> MouseListOf(Rects... rects) {
    static_assert(sizeof...(Rects) > 0, "a mouse list holds at least its EndOfList()");
    MouseList<sizeof...(Rects)> list = {{rects...}};
    uint32_t open_regions = 0;
    for (uint32_t i = 0; i < sizeof...(Rects); ++i) {
        const bool last = i + 1 == sizeof...(Rects);
        switch (list.rects[i].kind) {
            case kRegion:
                ++open_regions;
                break;
            case kEndOfRegion:
                build_check::Require(open_regions > 0, "an EndOfRegion() closes no open region");
                --open_regions;
                break;
            case kEndOfList:
                build_check::Require(last, "EndOfList() must be the last record of a mouse list");
                build_check::Require(open_regions == 0,
                                     "a region is still open at EndOfList(): close it with EndOfRegion()");
                break;
            default:
                build_check::Require(false, "a mouse record's kind is kRegion, kEndOfRegion or kEndOfList");
        }
    }
    build_check::Require(list.rects[sizeof...(Rects) - 1].kind == kEndOfList,
                         "a mouse list ends with EndOfList()");
    return list;
}

// The mouse list of a gauge without mouse areas: its end record alone. Only a module that uses it
// carries it.
inline constinit MouseList<1> NoMouseRects = MouseListOf(EndOfList());

// The first record of a mouse list, as the mouse services take it: of a checked MouseList, or of a
// plain array of records (which nothing checks while the module is compiled).
template <uint32_t count>
constexpr MouseRect* FirstMouseRect(MouseList<count>& list) { return list.rects; }
template <uint32_t count>
constexpr MouseRect* FirstMouseRect(MouseRect (&rects)[count]) { return rects; }

// Condition codes paired with response codes, ended by an all-zero entry.
struct ConditionEntry {
    uint32_t condition_code; // 0 ends the list
    uint32_t response_code;
};
RECORD_SIZE(ConditionEntry, 8);
FIELD_AT(ConditionEntry, condition_code, 0);
FIELD_AT(ConditionEntry, response_code, 4);

// The one list the gauges carry: a single pair and two zero entries, 24 bytes.
struct ConditionList {
    ConditionEntry entries[3];
};
RECORD_SIZE(ConditionList, 24);
FIELD_AT(ConditionList, entries, 0);
