#!/usr/bin/env bash
# Run by bench/wall_time.sh on a virtual display (scripts/with-xvfb.sh), in the folder of the tree
# being timed: boots one Wine session of that tree's prefix, times each group of its Windows tests
# in it, and ends it; as a whole run of the test command runs them.
#
#   windows_parts.sh PARTS-FILE LOG-FILE START-SESSION-EXE [PREFIX...]
#
# Appends "label<tab>seconds<tab>status<tab>load before<tab>load after" lines to PARTS-FILE, as
# wall_time.sh's timed_part does; PREFIX (taskset, say) goes before each timed command.
set -euo pipefail
parts="$1" log="$2" start_session="$3"
shift 3
pin=("$@")
source scripts/wine-env.sh

load_average() { cut -d' ' -f1 /proc/loadavg; }
timed() {
  local label="$1" load start status
  shift
  load="$(load_average)"
  start="$EPOCHREALTIME"
  set +e
  "${pin[@]}" "$@" >>"$log" 2>&1
  status=$?
  set -e
  printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')" \
    "$status" "$load" "$(load_average)" >>"$parts"
}

# Booted with the start program of the tree that runs this, so that an earlier commit that has
# none is timed the same way; its handles on /dev/null (scripts/wine-session.sh says why).
{ wineserver -k 2>/dev/null; wineserver -w; } || true
timed "Wine: a session booted (\`wineserver -p\`, then \`start_session.exe\`)" \
  bash -c 'wineserver -p && wine "$1" </dev/null >/dev/null 2>&1' - "$start_session"
for group in $(ctest --preset windows -N 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: ([^.]+)\..*/\1/p' | sort -u); do
  timed "tests: \`ctest --preset windows -R '^$group\\.'\`" \
    bash -c 'ctest --preset windows -j "$(nproc)" -R "^$1\\."' - "$group"
done
wineserver -k 2>/dev/null || true
