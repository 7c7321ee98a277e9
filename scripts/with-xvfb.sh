#!/usr/bin/env bash
# Runs a command on a virtual X display of its own: starts Xvfb on a free display number (which
# Xvfb picks itself, so that colleagues' displays are never taken), points DISPLAY at it, runs the
# command, and stops Xvfb again. The command's exit status is this script's.
#
# Wine draws every window of a prefix on the desktop of one process of its own, which binds to
# the display of whatever started it; so the project prefix's Wine is let finish first, and the
# Windows programs the command starts all find their desktop on this display.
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
# 24-bit colour, so that a screenshot holds the pixels the program drew, unchanged.
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp 3>"$display_pipe" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$display_pipe"' EXIT
read -r number <"$display_pipe"
export DISPLAY=":$number"
(source "$(dirname "$0")/wine-env.sh" && wineserver -w)
set +e
"$@"
status=$?
set -e
exit $status
