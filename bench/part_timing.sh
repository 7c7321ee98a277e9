# Sourced by bench/wall_time.sh and bench/windows_parts.sh: one part of the test command timed, in
# the one line format both write. Uses $pin (the command prefix that holds a command to the chosen
# CPUs; empty for none).

# load_average: the 1-minute load average now.
load_average() { cut -d' ' -f1 /proc/loadavg; }

# timed_command PARTS-FILE LOG-FILE LABEL COMMAND...: runs COMMAND behind $pin, appends
# "LABEL<tab>seconds<tab>status<tab>load before<tab>load after" to PARTS-FILE and its output to
# LOG-FILE.
timed_command() {
  local parts="$1" log="$2" label="$3" load start status
  shift 3
  load="$(load_average)"
  start="$EPOCHREALTIME"
  set +e
  "${pin[@]}" "$@" >>"$log" 2>&1
  status=$?
  set -e
  printf '%s\t%s\t%s\t%s\t%s\n' "$label" "$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.2f", b - a }')" \
    "$status" "$load" "$(load_average)" >>"$parts"
}

# test_groups PRESET: the groups of a ctest preset's tests, by the part of their names before the
# first dot (callbacks, lifecycle, inspect, ...).
test_groups() {
  ctest --preset "$1" -N 2>/dev/null | sed -nE 's/^ *Test +#[0-9]+: ([^.]+)\..*/\1/p' | sort -u
}
