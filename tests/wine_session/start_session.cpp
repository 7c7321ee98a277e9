// start_session: boots the Wine session the tests then run in. The first program of a session
// starts the session's own processes (services.exe and those it starts, and explorer.exe for the
// desktop when a program first needs one), and they inherit that program's standard handles: had a
// test started them, ctest would wait for their end, that is the session's, before it saw the
// test's output end. This program asks for the desktop, so that everything a test could start is
// running; scripts/wine-session.sh runs it with its handles on /dev/null.
#include <windows.h>

int main() { return GetDesktopWindow() != nullptr ? 0 : 1; }
