#include "workbench_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "panel_colour.h"
#include "variable_setting.h"

const char kWorkbenchUsage[] =
    "usage: gauge-workbench MODULE.gau [--set TOKEN=VALUE]... [--zoom N] [--panel RRGGBB]\n"
    "                      [--checkerboard] [--gauge N] [--mouse-areas] [--control-word WORD]\n"
    "                      [--scenario FILE] [--feed udp:[ADDRESS:]PORT]\n"
    "\n"
    "Opens a window that draws the gauge module's gauge with the stand-in host, as gauge-preview\n"
    "draws it, and redraws it as its variables change, from the window's own controls or from a\n"
    "scenario. It loads a private copy of the module and reloads it whenever the file changes.\n"
    "\n"
    "  --set TOKEN=VALUE     host variable TOKEN starts at VALUE (a decimal number, nan, inf, -inf)\n"
    "  --zoom N              whole pixels 1 to 4 times their size (default 1)\n"
    "  --panel RRGGBB        colour shown through see-through pixels (default 505860)\n"
    "  --checkerboard        a checkerboard under the see-through pixels instead\n"
    "  --gauge N             the Nth gauge of the module's Linkage (default 1)\n"
    "  --mouse-areas         draw the gauge's mouse regions over it\n"
    "  --control-word WORD   the x87 control word callbacks are called with: 0x027F (default),\n"
    "                        0x037F or 0x007F\n"
    "  --scenario FILE       open a scenario to play (see the README for the format)\n"
    "  --feed udp:PORT       take values live from datagrams of scenario lines sent to PORT on\n"
    "                        127.0.0.1 (udp:ADDRESS:PORT listens on ADDRESS instead)\n"
    "\n"
    "MODULE may be a bare file name of a module built in this tree (e.g. tarvik.gau).\n"
    "Exit status: 0 when the window is closed, 2 when the command line is wrong.\n";

const std::vector<ControlWordChoice>& ControlWordChoices() {
    static const std::vector<ControlWordChoice> choices = {
        {0x027F, "53-bit precision, as Windows starts a program"},
        {0x037F, "64-bit precision, as Wine and many C runtimes start one"},
        {0x007F, "24-bit precision, as Direct3D leaves it"},
    };
    return choices;
}

namespace {

bool ParseWord(const std::string& text, uint16_t& word) {
    std::string digits = text;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
        digits = digits.substr(2);
    if (digits.empty() || digits.size() > 4 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isxdigit(c); }))
        return false;
    auto value = uint16_t(std::strtoul(digits.c_str(), nullptr, 16));
    for (const ControlWordChoice& choice : ControlWordChoices())
        if (choice.word == value) {
            word = value;
            return true;
        }
    return false;
}

}  // namespace

bool ParseWorkbenchOptions(const std::vector<std::string>& args, WorkbenchOptions& options,
                           std::string& error) {
    options = {};
    auto needs_value = [&](size_t i) {
        if (i + 1 < args.size()) return true;
        error = args[i] + " needs a value";
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            return true;
        } else if (arg == "--set") {
            if (!needs_value(i)) return false;
            const std::string& setting = args[++i];
            uint32_t token = 0;
            double value = 0;
            std::string why;
            if (!ParseSetting(setting, token, value, why)) {
                error = "--set " + setting + ": " + why;
                return false;
            }
            options.values[token] = value;
        } else if (arg == "--zoom") {
            if (!needs_value(i)) return false;
            const std::string& zoom = args[++i];
            if (zoom.size() != 1 || zoom[0] < '1' || zoom[0] > '4') {
                error = "--zoom " + zoom + ": expected 1, 2, 3 or 4";
                return false;
            }
            options.zoom = zoom[0] - '0';
        } else if (arg == "--panel") {
            if (!needs_value(i)) return false;
            if (!ParsePanelColour(args[++i], options.panel)) {
                error = "--panel " + args[i] + ": expected six hexadecimal digits RRGGBB";
                return false;
            }
        } else if (arg == "--checkerboard") {
            options.checkerboard = true;
        } else if (arg == "--gauge") {
            if (!needs_value(i)) return false;
            uint32_t gauge = 0;
            if (!ParseToken(args[++i], gauge) || gauge < 1 || gauge > 16) {
                error = "--gauge " + args[i] + ": expected a whole number from 1 to 16";
                return false;
            }
            options.gauge = gauge - 1;
        } else if (arg == "--mouse-areas") {
            options.mouse_areas = true;
        } else if (arg == "--control-word") {
            if (!needs_value(i)) return false;
            if (!ParseWord(args[++i], options.control_word)) {
                error = "--control-word " + args[i] + ": expected 0x027F, 0x037F or 0x007F";
                return false;
            }
        } else if (arg == "--scenario") {
            if (!needs_value(i)) return false;
            options.scenario = args[++i];
        } else if (arg == "--feed") {
            if (!needs_value(i)) return false;
            FeedAddress address;
            std::string why;
            if (!ParseFeedAddress(args[++i], address, why)) {
                error = "--feed " + why;
                return false;
            }
            options.feed = address;
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (options.module.empty()) {
            options.module = arg;
        } else {
            error = "more than one module given ('" + options.module + "' and '" + arg + "')";
            return false;
        }
    }
    if (options.module.empty()) {
        error = "no module given";
        return false;
    }
    return true;
}
