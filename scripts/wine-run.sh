#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's prefix (ctest's emulator for the Windows side).
source "$(dirname "$0")/wine-env.sh"
# A Windows test runs on the virtual display of its ctest fixture, when the fixture started one
# (tests/wine_session/test_display.sh).
if [ -n "${GAUGE_TEST_DISPLAY_FILE:-}" ] && [ -s "$GAUGE_TEST_DISPLAY_FILE" ]; then
  DISPLAY="$(cat "$GAUGE_TEST_DISPLAY_FILE")"
  export DISPLAY
fi

# A fault in the program never kills Wine's own process: Wine turns it into a Windows exception and
# the program ends with its code. Wine's loader itself has been seen, once in some twenty runs of
# the whole suite, to die by SIGSEGV as a program ended after printing all of its results. Such a
# run says nothing about the program, so it runs once more, and says so; a second death stands.
wine "$@"
status=$?
if [ "$status" -eq 139 ] && [ -z "${GAUGE_WINE_RUN_AGAIN:-}" ]; then
  echo "wine-run: Wine itself was killed by SIGSEGV running $1 (a fault in the program ends it with an exception code instead); running it once more" >&2
  GAUGE_WINE_RUN_AGAIN=1 exec wine "$@"
fi
exit "$status"
