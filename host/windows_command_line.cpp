#include "windows_command_line.h"

namespace {

// One argument as the C runtime's command-line parser reads it back: backslashes are doubled where
// a quote follows them, the argument's own closing quote included.
std::string Quote(const std::string& arg) {
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, '\\');
    return quoted + "\"";
}

}  // namespace

std::string WindowsCommandLine(const std::string& program, const std::vector<std::string>& args) {
    std::string command = Quote(program);
    for (const std::string& arg : args) command += " " + Quote(arg);
    return command;
}
