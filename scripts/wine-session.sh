# Sourced by the scripts that run many Windows programs one after another (the test command, the
# soak, the benchmarks): one Wine session held for all of them.
#
# Debian's wineserver ends a session as soon as its last program exits, so that each pause between
# two Windows programs shuts the session down and the next one boots it again; a program started
# while the session shuts down can hang. And the first program of a session starts the session's
# own processes, which inherit its standard handles: ctest would then wait for the end of the
# session before it saw that program's output end. So the session is held with a wineserver that
# stays (wineserver -p), and booted by build/windows/bin/start_session.exe with its handles on
# /dev/null, before the first program; wine_session_release ends it after the last.
source "$(dirname "${BASH_SOURCE[0]}")/wine-env.sh"

wine_session_held=0
wine_session_hold() {
  local attempt
  for attempt in 1 2 3; do
    if wineserver -p 2>/dev/null; then wine_session_held=1; break; fi
    # A session of this prefix is still open: wait for it to end, then hold a new one.
    timeout 10 wineserver -w 2>/dev/null || true
  done
  [ "$wine_session_held" = 1 ] || echo "wine-session: another Wine session of this prefix is open; the programs run in it"
  wine "$repo_root/build/windows/bin/start_session.exe" </dev/null >/dev/null 2>&1 || true
}
wine_session_release() {
  if [ "$wine_session_held" = 1 ]; then wineserver -k 2>/dev/null || true; fi
  wine_session_held=0
}
