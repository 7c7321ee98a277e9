// How a host finds a gauge's records from its two exports, by raw words: Linkage byte 24 gives the
// header, header byte 8 the top list, each list's first word an element, each element's byte 40
// its next list. Mouse lists and variables are not linked from the header; the gauge's own
// routines hand them to the host, so that is where the tests take them from.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "module_image.h"

struct ElementChain {
    std::vector<uint32_t> elements;  // addresses, in link order
    std::vector<uint32_t> lists;     // lists[i] holds elements[i]; lists[0] is the top list
    uint32_t last_next_list = 0;     // the next_list of the last element walked
    std::string problem;             // why the walk stopped early, or ""
};

// Follows the chain from the header at `header`; every word read is checked to lie in the image.
ElementChain WalkChain(const ModuleImage& image, uint32_t header, size_t limit = 16);

struct MouseListShape {
    std::vector<uint32_t> kinds;  // up to and including the end of list
    std::string problem;          // "" when the list is well formed
};

// Reads the kinds of the MouseRects back to back from `first` (at most `max_records` of them),
// keeping open regions on a stack: kind 1 opens one, kind 3 closes the innermost open one,
// kind 0 ends the list and must find none open.
MouseListShape ReadMouseList(const unsigned char* first, size_t max_records);

// The addresses a gauge's own routines hand the host, learnt by calling them with a recording
// service table bound; the module's services word is zero again afterwards.
struct HandedOver {
    uint32_t mouse_list = 0;               // first argument of UnregisterMouseRects (GaugeKill)
    uint32_t mouse_list_header = 0;        // its second argument
    std::vector<uint32_t> variables;       // InitializeVariable arguments (GaugeInitialize), in order
    std::string calls;                     // the calls recorded, for messages
};
HandedOver CallKillAndInitialize(const ModuleImage& image, uint32_t import_table, uint32_t header);
