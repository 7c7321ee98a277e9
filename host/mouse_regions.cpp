/*
 * Turns a gauge's flat mouse list into regions that know their depth and parent, and finds the
 * region under a pixel. The reader keeps a stack of open regions: a region record pushes, an end
 * of region pops, and the list is accepted only if the stack is empty at its end. RegionAt then
 * needs only the recorded depths to choose the innermost hit.
 */
#include "mouse_regions.h"

bool ReadMouseRegions(const MouseRect* list, const ReadableBytes& readable,
                      std::vector<MouseRegion>& regions, std::string& problem, size_t limit) {
    regions.clear();
    std::vector<int> open;  // indexes of the regions still open, innermost last
    for (size_t i = 0;; ++i) {
        std::string which = "record " + std::to_string(i + 1);
        // The end record counts too: with a limit of 256, it must be record 256 or earlier.
        if (i == limit) {
            problem = "the mouse list has no end within " + std::to_string(limit) + " records";
            return false;
        }
        const MouseRect* record = list + i;
        // Tested before the kind is read, so a list without an end stops where readable memory
        // does.
        if (!record || !readable(record, sizeof *record)) {
            problem = i == 0 ? "the mouse list lies outside the module"
                             : "the mouse list runs out of the module at " + which;
            return false;
        }
        switch (record->kind) {
            case kRegion: {
                MouseRegion region;
                region.record = i;
                // Depth and parent are taken before the push, or the region would be its own
                // parent. Two nested regions get depths 0 and 1 and parents -1 and 0.
                region.depth = int(open.size());
                region.parent = open.empty() ? -1 : open.back();
                region.box = record->box;
                region.cursor_code = record->cursor_code;
                region.help_code = record->help_code;
                open.push_back(int(regions.size()));
                regions.push_back(region);
                break;
            }
            case kEndOfRegion:
                if (open.empty()) {
                    problem = which + " closes a region when none is open";
                    return false;
                }
                open.pop_back();
                break;
            case kEndOfList:
                if (!open.empty()) {
                    problem = which + " ends the list with " + std::to_string(open.size()) +
                              (open.size() == 1 ? " region" : " regions") + " still open";
                    return false;
                }
                return true;
            default:
                problem = which + " has kind " + std::to_string(uint32_t(record->kind)) +
                          ", not a region (1), an end of region (3) or the end of the list (0)";
                return false;
        }
    }
}

bool ReadMouseRegions(const GaugeModule& module, const MouseRect* list,
                      std::vector<MouseRegion>& regions, std::string& problem) {
    auto in_image = [&](const void* address, size_t bytes) { return module.holds(address, bytes); };
    return ReadMouseRegions(list, in_image, regions, problem);
}

int RegionAt(const std::vector<MouseRegion>& regions, int x, int y, int width, int height) {
    int found = -1;
    for (size_t i = 0; i < regions.size(); ++i) {
        MouseBox area = regions[i].AreaOn(width, height);
        // The right and bottom edges are outside: x 10 with width 5 covers pixels 10 to 14.
        bool inside = x >= area.x && y >= area.y && x - area.x < area.w && y - area.y < area.h;
        // Depth alone decides, without clipping to the parent: a child that sticks out of its
        // parent is found there as well.
        if (inside && (found < 0 || regions[i].depth >= regions[found].depth)) found = int(i);
    }
    return found;
}
