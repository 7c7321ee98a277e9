/*
 * Turns the command line into a WorkbenchOptions, or into an error text and false. The arguments
 * are walked once from left to right: an option with a value moves the index onto that value,
 * checks or stores it, and the first wrong one ends the parse. What can be judged only from the
 * whole line, that a module was given and that --gauges goes with a panel file, is checked after
 * the loop, so options may stand before or after the module.
 */
#include "workbench_options.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "panel_colour.h"
#include "variable_setting.h"

// The limits here are written by hand and not taken from the checks below, such as 1 to 4 for
// --zoom and 1 to 100 for --fps, so a change to either needs the same change in the other.
const char kWorkbenchUsage[] =
    "usage: gauge-workbench MODULE.gau [--set TOKEN=VALUE]... [--zoom N] [--panel RRGGBB]\n"
    "                      [--checkerboard] [--gauge N] [--mouse-areas] [--control-word WORD]\n"
    "                      [--scenario FILE [--fps N]] [--feed udp:[ADDRESS:]PORT]\n"
    "       gauge-workbench PANEL.cfg [--gauges DIR]... [the same options]\n"
    "\n"
    "Opens a window that draws the gauge module's gauge with the stand-in host, as gauge-preview\n"
    "draws it, and redraws it as its variables change, from the window's own controls or from a\n"
    "scenario. It loads a private copy of the module and reloads it whenever the file changes.\n"
    "Given a panel file, it does the same for every gauge the panel names, all alive at once, laid on\n"
    "the panel's background as gauge-panel lays them; a module rebuilt restarts the panel.\n"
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
    "  --fps N               frames per second of an exported animation, 1 to 100 (default 30)\n"
    "  --gauges DIR          a panel's modules are looked for in DIR first (may be given again)\n"
    "  --feed udp:PORT       take values live from datagrams of scenario lines sent to PORT on\n"
    "                        127.0.0.1 (udp:ADDRESS:PORT listens on ADDRESS instead)\n"
    "\n"
    "MODULE may be a bare file name of a module built in this tree (e.g. tarvik.gau); a panel's\n"
    "modules are looked for beside it and in this tree's modules too.\n"
    "Exit status: 0 when the window is closed, 2 when the command line is wrong.\n";

// After a false return `options` may still hold what was taken before the wrong argument, so it is
// of use only after true.
bool ParseWorkbenchOptions(const std::vector<std::string>& args, WorkbenchOptions& options,
                           std::string& error) {
    options = {};
    // Asks only whether another argument follows, not what it looks like: a value may start with a
    // dash.
    auto needs_value = [&](size_t i) {
        if (i + 1 < args.size()) return true;
        error = args[i] + " needs a value";
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            options.help = true;
            // Returns before the check for a module, so a caller has to look at `help` before it
            // relies on `module`.
            return true;
        } else if (arg == "--set") {
            if (!needs_value(i)) return false;
            // The ++i steps onto the value and the loop's own ++i then steps past it; without it
            // the value would be read again as an option or a module.
            if (!TakeSetOption(args[++i], options.values, error)) return false;
        } else if (arg == "--zoom") {
            if (!needs_value(i)) return false;
            const std::string& zoom = args[++i];
            // Exactly one character passes, so "04" and "2x" are refused and the subtraction below
            // can give only 1 to 4.
            if (zoom.size() != 1 || zoom[0] < '1' || zoom[0] > '4') {
                error = "--zoom " + zoom + ": expected 1, 2, 3 or 4";
                return false;
            }
            options.zoom = zoom[0] - '0';
        } else if (arg == "--panel") {
            if (!needs_value(i)) return false;
            if (!ParsePanelColour(args[++i], options.panel)) {
                // The index already stands on the value here, so args[i] quotes the text that was
                // refused.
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
            // Counted from 1 on the command line but kept from 0: --gauge 1 is stored as 0.
            options.gauge = gauge - 1;
        } else if (arg == "--mouse-areas") {
            options.mouse_areas = true;
        } else if (arg == "--control-word") {
            if (!needs_value(i)) return false;
            if (!ParseControlWord(args[++i], options.control_word)) {
                error = "--control-word " + args[i] + ": expected 0x027F, 0x037F or 0x007F";
                return false;
            }
        } else if (arg == "--scenario") {
            if (!needs_value(i)) return false;
            options.scenario = args[++i];
        } else if (arg == "--fps") {
            if (!needs_value(i)) return false;
            uint32_t fps = 0;
            if (!ParseToken(args[++i], fps) || fps < 1 || fps > 100) {
                error = "--fps " + args[i] + ": expected a whole number from 1 to 100";
                return false;
            }
            options.fps = int(fps);
        } else if (arg == "--gauges") {
            if (!needs_value(i)) return false;
            // Directories add up in the order given, whereas a second --scenario replaces the
            // first.
            options.gauges.push_back(args[++i]);
        } else if (arg == "--feed") {
            if (!needs_value(i)) return false;
            FeedAddress address;
            std::string why;
            if (!ParseFeedAddress(args[++i], address, why)) {
                error = "--feed " + why;
                return false;
            }
            // Stored only once the whole address has parsed, so a refused one leaves `feed` as it
            // was.
            options.feed = address;
        } else if (!arg.empty() && arg[0] == '-') {
            // Has to come after the known options and before the module, or a mistyped option
            // would be taken for a module's name.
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
    // The length test keeps end() - 4 inside the string and leaves out a bare ".cfg". Only the
    // argument's letters are lowered, so "PANEL.CFG" matches too; the cast is there because
    // tolower is undefined for negative values other than EOF.
    bool panel = options.module.size() > 4 &&
                 std::equal(options.module.end() - 4, options.module.end(), ".cfg",
                            [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (!options.gauges.empty() && !panel) {
        error = "--gauges says where a panel's modules are: give a panel file (PANEL.cfg)";
        return false;
    }
    return true;
}
