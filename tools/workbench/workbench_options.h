// The command line of gauge-workbench, parsed strictly as gauge-preview's is: every argument is
// understood or the whole command is refused with a message saying which argument and why.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "control_words.h"
#include "feed_socket.h"

struct WorkbenchOptions {
    std::string module;                 // as given; a bare name is looked up among the built modules;
                                        // a name ending in .cfg is a panel file
    std::vector<std::string> gauges;    // --gauges: folders a panel's modules are looked for in first
    std::map<uint32_t, double> values;  // --set
    int zoom = 1;                       // 1 to 4
    uint32_t panel = 0x505860;          // 0xRRGGBB under the see-through parts
    bool checkerboard = false;          // a checkerboard instead of the panel colour
    size_t gauge = 0;                   // which of the Linkage's gauges, counted from 0
    bool mouse_areas = false;
    uint16_t control_word = 0x027F;
    std::string scenario;               // a scenario file to open, or ""
    int fps = 30;                       // the frames per second an exported animation is drawn at
    std::optional<FeedAddress> feed;    // --feed: a live feed to listen to
    bool help = false;
};

// False with `error` set when the arguments (program name excluded) are not a valid command.
bool ParseWorkbenchOptions(const std::vector<std::string>& args, WorkbenchOptions& options,
                           std::string& error);

extern const char kWorkbenchUsage[];
