// The command line of gauge-preview, parsed strictly: every argument is understood or the whole
// command is refused with a message saying which argument and why.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "variable_setting.h"

struct FrameRequest {
    std::string caption;
    std::map<uint32_t, double> values;  // --set after this --frame
};

struct PreviewRequest {
    std::string module;
    std::string output;
    std::map<uint32_t, double> values;  // --set before any --frame: for every frame
    std::vector<FrameRequest> frames;   // none: one picture, not a contact sheet
    int columns = 0;                    // 0: the default
    std::optional<uint32_t> panel;      // 0xRRGGBB under the see-through parts
    std::string title;
    std::string scenario;               // an animation of this scenario file, not one picture
    int fps = 10;                       // the animation's frames per second
    bool help = false;
    bool list_variables = false;
};

// False with `error` set when the arguments (program name excluded) are not a valid command.
bool ParseCommandLine(const std::vector<std::string>& args, PreviewRequest& request,
                      std::string& error);

extern const char kUsage[];
