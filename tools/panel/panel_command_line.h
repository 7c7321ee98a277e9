// The command line of gauge-panel, parsed strictly as gauge-preview's is: every argument is
// understood or the whole command is refused with a message saying which argument and why.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct PanelRequest {
    std::string panel;                  // the panel file, as given
    std::vector<std::string> gauges;    // --gauges folders, searched first for the modules
    std::map<uint32_t, double> values;  // --set
    std::string scenario;               // an animation of this scenario file, not one picture
    int fps = 10;
    uint16_t control_word = 0x027F;
    std::string output;                 // -o; none: the panel opens live in the workbench
    bool help = false;
};

// False with `error` set when the arguments (program name excluded) are not a valid command.
bool ParsePanelCommandLine(const std::vector<std::string>& args, PanelRequest& request,
                           std::string& error);

extern const char kPanelUsage[];
