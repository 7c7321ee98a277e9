// A gauge's mouse list read as the host reads it: the regions it opens, each with the region it
// lies in, so that a window can draw them nested and say which one the pointer is over.
//
// A region record opens a region; the records up to the end-of-region record that closes it lie
// inside it; an end-of-list record ends the list once every region is closed. A region whose box
// is all zero covers the whole gauge.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "../framework/mouse_records.h"
#include "gauge_module.h"

struct MouseRegion {
    size_t record = 0;   // its record's place in the list, counted from 0
    int depth = 0;       // 0 for a region in no other
    int parent = -1;     // the region it lies in, by index into the list of regions; -1 for none
    MouseBox box{};      // as the record gives it
    int32_t cursor_code = 0;
    uint32_t help_code = 0;

    bool whole_gauge() const { return box.x == 0 && box.y == 0 && box.w == 0 && box.h == 0; }
    // Its area on a gauge of `width` x `height` pixels: the box, or the whole gauge.
    MouseBox AreaOn(int width, int height) const {
        return whole_gauge() ? MouseBox{0, 0, width, height} : box;
    }
};

// The regions of the list at `list`, in list order. Reads only records that `readable` allows, and
// at most `limit` of them. False, with `problem` saying what is wrong ("record 3 closes a region
// when none is open"), for a list the host cannot read; `regions` then holds those read before it.
using ReadableBytes = std::function<bool(const void* address, size_t bytes)>;
bool ReadMouseRegions(const MouseRect* list, const ReadableBytes& readable,
                      std::vector<MouseRegion>& regions, std::string& problem, size_t limit = 256);
// The same for a list in `module`, which may read only inside the module's image.
bool ReadMouseRegions(const GaugeModule& module, const MouseRect* list,
                      std::vector<MouseRegion>& regions, std::string& problem);

// The innermost region whose area holds pixel (x, y) of a `width` x `height` gauge, by index into
// `regions`; -1 when none does. Of two at the same depth the later one, which a host would test last.
int RegionAt(const std::vector<MouseRegion>& regions, int x, int y, int width, int height);
