#!/usr/bin/env bash
# The Windows tests' display, as a ctest fixture: `ctest --preset windows` (with -R or without) runs
# its tests on a virtual X display and in one Wine session bound to it, whoever starts ctest and
# wherever. The window tests need the display; every Windows test runs in the session, since Wine
# draws a prefix's windows on the display of the process that started its session.
#
#   test_display.sh start STATE_DIR   the fixture's setup: starts the keeper, returns once the
#                                     display and the session are up
#   test_display.sh stop STATE_DIR    its cleanup: stops the keeper and waits until it has ended
#
# The keeper is scripts/with-xvfb.sh running scripts/in-wine-session.sh running this script's
# `hold`, which writes the display's name to STATE_DIR/display (scripts/wine-run.sh points each
# test's DISPLAY at it) and waits until the cleanup stops it or ctest has gone, so that an
# interrupted run leaves nothing behind. It runs in a session of its own with its output in
# STATE_DIR/keeper.log: ctest waits for neither.
#
# Started by scripts/test.sh, which runs ctest on a virtual display and in a session of its own
# (GAUGE_VIRTUAL_DISPLAY is that display), the fixture starts nothing and the tests use those.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$here/../../scripts"
action="${1:-}"
state="${2:-}"
if [ -z "$state" ]; then
  echo "usage: test_display.sh start|stop STATE_DIR" >&2
  exit 2
fi
display_file="$state/display"
# Whether a process is still running: a zombie has ended too (it may wait long for its reaper).
running() { [ -r "/proc/$1/stat" ] && [ "$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -c1)" != Z ]; }

case "$action" in
  start)
    mkdir -p "$state"
    rm -f "$display_file" "$state/keeper.pid" "$state/hold.pid"
    if [ -n "${GAUGE_VIRTUAL_DISPLAY:-}" ] && [ "${DISPLAY:-}" = "$GAUGE_VIRTUAL_DISPLAY" ]; then
      echo "test display: the tests run on the virtual display $DISPLAY that started ctest"
      exit 0
    fi
    # ctest is this script's parent: the keeper ends with it.
    setsid bash "$scripts/with-xvfb.sh" bash "$scripts/in-wine-session.sh" \
      bash "$here/test_display.sh" hold "$state" "$PPID" </dev/null >"$state/keeper.log" 2>&1 &
    keeper=$!
    echo "$keeper" >"$state/keeper.pid"
    for _ in $(seq 600); do
      if [ -s "$display_file" ]; then
        echo "test display: virtual display $(cat "$display_file"), with a Wine session on it"
        exit 0
      fi
      running "$keeper" || break
      sleep 0.1
    done
    echo "test display: the virtual display did not start; the keeper's log ($state/keeper.log):"
    cat "$state/keeper.log"
    kill "$keeper" 2>/dev/null || true
    exit 1
    ;;
  hold)
    owner="${3:?hold needs the pid of ctest}"
    echo "$$" >"$state/hold.pid"
    trap 'rm -f "$display_file"; exit 0' TERM
    echo "$DISPLAY" >"$display_file.partial"
    mv "$display_file.partial" "$display_file"
    while running "$owner"; do
      sleep 1 &
      wait $! || true
    done
    rm -f "$display_file"
    ;;
  stop)
    [ -s "$state/keeper.pid" ] || exit 0
    keeper="$(cat "$state/keeper.pid")"
    [ -s "$state/hold.pid" ] && kill -TERM "$(cat "$state/hold.pid")" 2>/dev/null || true
    # The keeper ends once the session and Xvfb have: a display stopped sooner would leave the
    # session's processes saying so.
    for _ in $(seq 300); do
      running "$keeper" || break
      sleep 0.1
    done
    if running "$keeper"; then
      echo "test display: the keeper (pid $keeper) did not end in 30 s; its log:"
      cat "$state/keeper.log"
      exit 1
    fi
    rm -f "$state/keeper.pid" "$state/hold.pid" "$display_file"
    echo "test display: stopped"
    ;;
  *)
    echo "usage: test_display.sh start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
