/*
 * Parses the arguments of gauge-preview into a PreviewRequest that stands for one of four jobs: a
 * single picture, a contact sheet, an animation or a list of variables. The loop reads from left
 * to right, and position counts for --set, which belongs to the latest --frame or, before the
 * first one, to the whole run. The checks after the loop refuse combinations that mix those jobs,
 * and their order decides which message a command with several mistakes gets. Module and scenario
 * files are not opened here; the caller does that with the finished request.
 */
#include "command_line.h"

#include <cctype>

#include "panel_colour.h"

// Some numbers here repeat constants kept elsewhere: the 5 columns and the grey 505860 are in the
// main program, and the default of 10 frames per second is in PreviewRequest. They have to be
// changed together.
const char kUsage[] =
    "usage: gauge-preview MODULE.gau [--set TOKEN=VALUE]... -o OUTPUT.png\n"
    "       gauge-preview MODULE.gau [--set TOKEN=VALUE]... --frame CAPTION [--set TOKEN=VALUE]...\n"
    "                     [--frame CAPTION ...]... [--columns N] [--title TEXT] -o SHEET.png\n"
    "       gauge-preview MODULE.gau [--set TOKEN=VALUE]... --scenario FILE [--fps N] -o ANIMATION.png\n"
    "       gauge-preview MODULE.gau --list-variables\n"
    "\n"
    "Loads the gauge module, runs its gauge through install, initialise, update, generate and draw\n"
    "with the host variables given, and writes what it drew as a PNG. With --frame, draws one\n"
    "picture per frame and writes them as one captioned contact sheet. With --scenario, draws the\n"
    "scenario's values over time and writes them as an animated PNG.\n"
    "\n"
    "  --set TOKEN=VALUE  host variable TOKEN holds VALUE (a decimal number, nan, inf or -inf);\n"
    "                     before the first --frame it holds for every frame\n"
    "  --frame CAPTION    start a frame of a contact sheet; the --set options after it are its own\n"
    "  --columns N        frames per row of the sheet (default: all frames in one row, at most 5)\n"
    "  --title TEXT       the sheet's title (default: the gauge's name and module file)\n"
    "  --scenario FILE    draw the scenario in FILE: lines 'SECONDS TOKEN=VALUE...', '#' comments;\n"
    "                     its values go over those of --set\n"
    "  --fps N            frames per second of the animation, 1 to 60 (default 10)\n"
    "  --panel RRGGBB     colour shown through see-through pixels (default: a picture or an\n"
    "                     animation keeps them transparent; a sheet uses a grey panel, 505860)\n"
    "  -o FILE.png        where to write; written whole or not at all\n"
    "  --list-variables   list the host variables this host knows and the gauge uses, then stop\n"
    "\n"
    "MODULE may be a bare file name of a module built in this tree (e.g. tarvik.gau).\n"
    "Exit status: 0 written, 1 the module cannot be drawn, faulted, or the file cannot be written,\n"
    "2 the command line or the scenario file is wrong.\n";

namespace {

std::string Lower(std::string text) {
    // tolower takes an int that must fit an unsigned char, so a negative char from a non-ASCII
    // path is converted first.
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Asks for at least one character before the extension and ignores case: "sheet.PNG" has 9
// characters, its last 4 become ".png" and it passes, while ".png" alone does not. The size test
// also keeps the subtraction from wrapping below zero.
bool EndsWithPng(const std::string& path) {
    return path.size() > 4 && Lower(path.substr(path.size() - 4)) == ".png";
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& args, PreviewRequest& request,
                      std::string& error) {
    request = {};
    bool fps_given = false;
    // Called before each `++i`, which makes the step to the value stay inside the list.
    auto needs_value = [&](size_t i) {
        if (i + 1 < args.size()) return true;
        error = args[i] + " needs a value";
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "-h" || arg == "--help") {
            // Returns before the checks on the whole command, so help works without a module or an
            // output file. Mistakes that stand before it are still reported.
            request.help = true;
            return true;
        } else if (arg == "--list-variables") {
            request.list_variables = true;
        } else if (arg == "--set") {
            if (!needs_value(i)) return false;
            // For "--set 74=1 --frame A --set 74=2 --frame B", the common values hold 74=1, A
            // holds 74=2 and B holds nothing. The main program lays a frame's values over the
            // common ones, so A is drawn with 2 and B with 1.
            auto& values = request.frames.empty() ? request.values : request.frames.back().values;
            if (!TakeSetOption(args[++i], values, error)) return false;
        } else if (arg == "--frame") {
            if (!needs_value(i)) return false;
            // The new frame starts without values of its own and becomes the target of the --set
            // options that follow.
            request.frames.push_back({args[++i], {}});
        } else if (arg == "--columns") {
            if (!needs_value(i)) return false;
            uint32_t columns = 0;
            // Zero has to be refused, because 0 columns in the request means that the option was
            // not given.
            if (!ParseToken(args[++i], columns) || columns < 1 || columns > 64) {
                error = "--columns " + args[i] + ": expected a whole number from 1 to 64";
                return false;
            }
            request.columns = int(columns);
        } else if (arg == "--title") {
            if (!needs_value(i)) return false;
            request.title = args[++i];
        } else if (arg == "--scenario") {
            if (!needs_value(i)) return false;
            request.scenario = args[++i];
        } else if (arg == "--fps") {
            if (!needs_value(i)) return false;
            uint32_t fps = 0;
            // `arg` still refers to the option after the step, while args[i] is now its value;
            // "--fps 0" is therefore quoted in full in the message.
            if (!ParseToken(args[++i], fps) || fps < 1 || fps > 60) {
                error = "--fps " + args[i] + ": expected a whole number from 1 to 60";
                return false;
            }
            request.fps = int(fps);
            fps_given = true;
        } else if (arg == "--panel") {
            if (!needs_value(i)) return false;
            uint32_t colour = 0;
            if (!ParsePanelColour(args[++i], colour)) {
                error = "--panel " + args[i] + ": expected six hexadecimal digits RRGGBB";
                return false;
            }
            // The optional tells black, 000000, from no colour given, which a plain number could
            // not.
            request.panel = colour;
        } else if (arg == "-o" || arg == "--output") {
            if (!needs_value(i)) return false;
            request.output = args[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            error = "unknown option " + arg;
            return false;
        } else if (request.module.empty()) {
            request.module = arg;
        } else {
            error = "more than one module given ('" + request.module + "' and '" + arg + "')";
            return false;
        }
    }
    if (request.module.empty()) {
        error = "no module given";
        return false;
    }
    // A listing writes no file, so it leaves before the output is asked for. The checks on
    // combinations below are skipped as well.
    if (request.list_variables) return true;
    if (request.output.empty()) {
        error = "no output file given (-o FILE.png)";
        return false;
    }
    // Comes after the test for an empty name, so that a forgotten -o gets its own message.
    if (!EndsWithPng(request.output)) {
        error = "the output file " + request.output + " does not end in .png";
        return false;
    }
    if (!request.scenario.empty() && !request.frames.empty()) {
        error = "--scenario draws an animation and --frame a contact sheet: give one of them";
        return false;
    }
    // Needs the flag, since the frame rate in the request is 10 whether or not it was given.
    if (fps_given && request.scenario.empty()) {
        error = "--fps is the frame rate of an animation: give --scenario too";
        return false;
    }
    // Zero columns and an empty title both count as not given, so an empty --title passes here
    // without a frame.
    if (request.frames.empty() && (request.columns || !request.title.empty())) {
        error = "--columns and --title shape a contact sheet: give --frame too";
        return false;
    }
    return true;
}
