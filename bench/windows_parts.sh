#!/usr/bin/env bash
# Run by bench/wall_time.sh on a virtual display (scripts/with-xvfb.sh), in the folder of the tree
# being timed: boots one Wine session of that tree's prefix, times each group of its Windows tests
# in it, and ends it; as a whole run of the test command runs them.
#
#   windows_parts.sh PARTS-FILE LOG-FILE START-SESSION-EXE [PREFIX...]
#
# Appends a line for each to PARTS-FILE (bench/part_timing.sh says what it holds); PREFIX (taskset,
# say) goes before each timed command.
set -euo pipefail
parts="$1" log="$2" start_session="$3"
shift 3
pin=("$@")
source scripts/wine-env.sh
source "$(dirname "${BASH_SOURCE[0]}")/part_timing.sh"
timed() { timed_command "$parts" "$log" "$@"; }

# Booted with the start program of the tree that runs this, so that an earlier commit that has
# none is timed the same way; its handles on /dev/null (scripts/wine-session.sh says why).
{ wineserver -k 2>/dev/null; wineserver -w; } || true
timed "Wine: a session booted (\`wineserver -p\`, then \`start_session.exe\`)" \
  bash -c 'wineserver -p && wine "$1" </dev/null >/dev/null 2>&1' - "$start_session"
for group in $(test_groups windows); do
  timed "tests: \`ctest --preset windows -R '^$group\\.'\`" \
    bash -c 'ctest --preset windows -j "$(nproc)" -R "^$1\\."' - "$group"
done
wineserver -k 2>/dev/null || true
