// Mouse areas and condition lists: two small formats the host reads and the module never touches.
#pragma once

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
