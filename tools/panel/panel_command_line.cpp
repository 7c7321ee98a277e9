/*
 * Turns the arguments of gauge-panel into a PanelRequest in two stages. One pass from left to
 * right stores each option and checks its value by itself; the checks after the loop then look at
 * what only the whole command can show, such as a missing panel file or a frame rate without a
 * scenario. The first problem ends the parse with a message in `error`, and the request is then
 * only partly filled. An output file is required here, so a command meant for the live panel has
 * to be told apart before it is parsed.
 */
#include "panel_command_line.h"

#include <cctype>

#include "control_words.h"
#include "variable_setting.h"

// The limits and defaults in this text are written by hand. A change to the range of --fps, the
// default in PanelRequest, the accepted control words or the exit statuses has to be repeated
// here.
const char kPanelUsage[] =
    "usage: gauge-panel PANEL.cfg [--gauges DIR]... [--set TOKEN=VALUE]... -o OUTPUT.png\n"
    "       gauge-panel PANEL.cfg [--gauges DIR]... [--set TOKEN=VALUE]... --scenario FILE [--fps N]\n"
    "                   -o ANIMATION.png\n"
    "       gauge-panel PANEL.cfg [--gauges DIR]... [workbench options]\n"
    "\n"
    "Reads a panel configuration ([WindowNN] sections, each a file= background bitmap and\n"
    "gaugeNN=MODULE!GAUGE, X, Y[, WIDTH[, HEIGHT]] lines), loads every module it names once, lives\n"
    "all its gauges at once and lays each on its window's background where its line says, scaled to\n"
    "WIDTH (and HEIGHT) where given. With -o, writes the panel's windows as one picture, or with\n"
    "--scenario as an animated PNG. Without -o, opens the panel live in gauge-workbench (which takes\n"
    "these options and its own: --feed, --control-word, --zoom, ...).\n"
    "\n"
    "  --gauges DIR       look for the modules in DIR first, then beside the panel file, then among\n"
    "                     the modules this tree builds; may be given more than once\n"
    "  --set TOKEN=VALUE  host variable TOKEN holds VALUE (a decimal number, nan, inf or -inf)\n"
    "  --scenario FILE    draw the scenario in FILE (lines 'SECONDS TOKEN=VALUE...'); its values go\n"
    "                     over those of --set\n"
    "  --fps N            frames per second of the animation, 1 to 60 (default 10)\n"
    "  --control-word W   the x87 control word every callback is called with: 0x027F (default),\n"
    "                     0x037F or 0x007F\n"
    "  -o FILE.png        where to write; written whole or not at all\n"
    "\n"
    "Exit status: 0 written; 1 a module cannot be drawn, faulted while starting, or the file cannot\n"
    "be written; 2 the command line, the panel file or the scenario is wrong; 3 written, but a gauge\n"
    "faulted while drawing: it is stopped and marked on the picture, and the message says where.\n";

namespace {

std::string Lower(std::string text) {
    // The cast matters: tolower is undefined for negative values, which a plain char outside ASCII
    // can have.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

bool ParsePanelCommandLine(const std::vector<std::string>& args, PanelRequest& request,
                           std::string& error) {
    // Clears what an earlier parse left, so that folders and values do not add up over two calls.
    request = {};
    bool fps_given = false;
    // Checks only that another argument follows, not what it looks like, so a folder or file name
    // may begin with a dash.
    auto needs_value = [&](size_t i) {
        if (i + 1 < args.size()) return true;
        error = args[i] + " needs a value";
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help wins at once: arguments after it are not looked at, and the request may still have
        // no panel or output. The caller has to test `help` first.
        if (arg == "-h" || arg == "--help") {
            request.help = true;
            return true;
        } else if (arg == "--gauges") {
            if (!needs_value(i)) return false;
            request.gauges.push_back(args[++i]);
        } else if (arg == "--set") {
            if (!needs_value(i)) return false;
            if (!TakeSetOption(args[++i], request.values, error)) return false;
        } else if (arg == "--scenario") {
            if (!needs_value(i)) return false;
            request.scenario = args[++i];
        } else if (arg == "--fps") {
            if (!needs_value(i)) return false;
            uint32_t fps = 0;
            // `++i` steps to the value, so args[i] in the message below is the value and not the
            // option. The range is checked while the number is unsigned, before it becomes an int.
            if (!ParseToken(args[++i], fps) || fps < 1 || fps > 60) {
                error = "--fps " + args[i] + ": expected a whole number from 1 to 60";
                return false;
            }
            request.fps = int(fps);
            // The default of 10 cannot be told from a given 10, so the flag remembers that the
            // option was there.
            fps_given = true;
        } else if (arg == "--control-word") {
            if (!needs_value(i)) return false;
            if (!ParseControlWord(args[++i], request.control_word)) {
                error = "--control-word " + args[i] + ": expected 0x027F, 0x037F or 0x007F";
                return false;
            }
        } else if (arg == "-o" || arg == "--output") {
            if (!needs_value(i)) return false;
            request.output = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (request.panel.empty()) {
            // An empty argument also ends up here and leaves the panel empty; the check after the
            // loop then reports it as missing.
            request.panel = arg;
        } else {
            error = "more than one panel file given ('" + request.panel + "' and '" + arg + "')";
            return false;
        }
    }
    if (request.panel.empty()) {
        error = "no panel file given";
        return false;
    }
    // The length test comes first because substr would throw on fewer than 4 characters. It also
    // refuses a missing name and a bare ".png", while "a.PNG" passes.
    if (request.output.size() <= 4 || Lower(request.output.substr(request.output.size() - 4)) != ".png") {
        error = "the output file " + request.output + " does not end in .png";
        return false;
    }
    if (fps_given && request.scenario.empty()) {
        error = "--fps is the frame rate of an animation: give --scenario too";
        return false;
    }
    return true;
}
