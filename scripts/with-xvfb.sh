#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: starts Xvfb on a free display number (which
# Xvfb picks itself, so that colleagues' displays are never taken), points DISPLAY at it, runs the
# command, and stops Xvfb again. The command's exit status is this script's.
#
# Wine draws every window of a prefix on the desktop of one process of its own, which binds to
# the display of whatever started it; so the project prefix's Wine is let finish first, and the
# Windows programs the command starts all find their desktop on this display. At the end, the Wine
# session those programs ran in is let finish before the display stops: a Wine process whose display
# goes away under it says "X connection to :N broken".
#
# A command that does not end by itself (the workbench's window, which nobody can close on a
# virtual display) is stopped with Ctrl-C, which ends the command, its Wine session and Xvfb.
# The exported GAUGE_VIRTUAL_DISPLAY tells the Windows tests' ctest fixture that the display is
# already there (tests/wine_session/test_display.sh).
#
#   scripts/with-xvfb.sh [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT]...
set -euo pipefail
screen=1600x1200
if [ "${1:-}" = "--screen" ]; then
  screen="$2"
  shift 2
fi
if [ $# -eq 0 ]; then
  echo "usage: scripts/with-xvfb.sh [--screen WIDTHxHEIGHT] COMMAND [ARGUMENT]..." >&2
  exit 2
fi
if ! command -v Xvfb >/dev/null; then
  echo "with-xvfb: Xvfb is not installed (Debian package xvfb; scripts/setup.sh installs it)" >&2
  exit 1
fi

display_pipe="$(mktemp -u)"
mkfifo "$display_pipe"
# 24-bit colour, so that a screenshot holds the pixels the program drew, unchanged. In a session of
# its own, so that a Ctrl-C at the terminal, which Xvfb would take as its signal to stop, reaches
# only the command: the display stops after it.
setsid Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$display_pipe" 2>/dev/null &
xvfb=$!
stop_display() {
  # The session ends by itself once its last program has; one that does not in ten seconds is ended.
  (source "$(dirname "$0")/wine-env.sh" && { timeout 10 wineserver -w || wineserver -k; }) 2>/dev/null || true
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null
  rm -f "$display_pipe"
}
trap stop_display EXIT
read -r number <"$display_pipe"
export DISPLAY=":$number" GAUGE_VIRTUAL_DISPLAY=":$number"
(source "$(dirname "$0")/wine-env.sh" && wineserver -w)
[ -t 2 ] && echo "with-xvfb: running on virtual display $DISPLAY; Ctrl-C stops the command and the display" >&2
set +e
"$@"
status=$?
set -e
exit $status
