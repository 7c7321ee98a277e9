#!/usr/bin/env bash
# The soak: the volumes that prove the modules, too many for the test command. Builds first, then
#   1. every callback of every module on GAUGE_RANDOM_INPUTS (10^6) seeded inputs under each of the
#      x87 control words the callback tests use, bit for bit against their SSE2 reference, the
#      readouts' texts against the C library's printf (the callback tests, run with more inputs);
#   2. 10,000 full lives of each module in one process, and 10,000 frames of each module on the
#      drawing host with random values, NaN and infinities among them: no fault, and the process
#      holding as much at the end as after the first hundred (tests/soak/);
#   3. 10,000 frames of each module the workbench's way (its session, and its view in a window on
#      a virtual display), checked the same way;
#   4. the inspector's fuzz target for 10^6 inputs from the modules at their full size, then for
#      10^7 from the small seeds, and on from there for as long as the minutes allow.
# Writes SOAK.md at the top of the repository with the machine, the commit, the date and every
# figure. A failure stops the soak with a non-zero status; what caused it (the input, or the
# figures that grew) is kept in build/soak/failures/ and named in SOAK.md.
#
#   bash scripts/soak.sh [--minutes N] [--workers N] [--seed N]
#
#   --minutes N  run for at least N minutes: what is left after the fixed volumes goes to fuzzing
#   --workers N  processes side by side (default 4, at most the CPUs there are)
#   --seed N     seed of the random frames and the fuzz runs (default: from the clock, and written
#                down, so that a failure can be run again)
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"

given=("$@")
minutes=0
workers=4
seed="$(( $(date +%s) % 1000000 ))"
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) minutes="$2"; shift ;;
    --workers) workers="$2"; shift ;;
    --seed) seed="$2"; shift ;;
    *) echo "usage: bash scripts/soak.sh [--minutes N] [--workers N] [--seed N]" >&2; exit 2 ;;
  esac
  shift
done
for number in "$minutes" "$workers" "$seed"; do
  [[ "$number" =~ ^[0-9]+$ ]] || { echo "soak: '$number' is not a whole number" >&2; exit 2; }
done
[ "$workers" -ge 1 ] || workers=1
[ "$workers" -le "$(nproc)" ] || workers="$(nproc)"

# The soak runs on a virtual display of its own (the workbench draws into a window) and in one Wine
# session of the project's prefix, held from its first Windows program to its last.
if [ -z "${SOAK_IN_SESSION:-}" ]; then
  export SOAK_IN_SESSION=1
  # The session needs the prefix and its start program.
  bash scripts/build.sh >/dev/null 2>&1 && bash scripts/wine-prefix.sh || true
  exec bash scripts/with-xvfb.sh bash scripts/in-wine-session.sh bash scripts/soak.sh "${given[@]}"
fi

# The volumes; the environment can make them smaller to try the script out.
callback_inputs="${SOAK_CALLBACK_INPUTS:-1000000}"
rounds="${SOAK_ROUNDS:-10000}"
fuzz_runs="${SOAK_FUZZ_RUNS:-10000000}"
real_module_runs="${SOAK_REAL_MODULE_RUNS:-1000000}"

out="$repo/build/soak"
rm -rf "$out"
mkdir -p "$out/failures"
results="$out/results.tsv"
: >"$results"
started="$EPOCHREALTIME"
started_date="$(date -u '+%Y-%m-%d %H:%M UTC')"

elapsed() { awk -v a="$1" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.0f", b - a }'; }

# record STEP VOLUME SECONDS RESULT FIGURES: one row of the results.
record() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$results"; }

# fail STEP MESSAGE: writes SOAK.md with the failure and stops.
fail() {
  record "$1" "—" "—" "**failed**" "$2"
  finding="$2"
  write_report
  echo "soak: $1 FAILED: $2" >&2
  exit 1
}

# ---- the report ---------------------------------------------------------------------------------

write_report() {
  local cpu memory commit report
  # The CPU by architecture, family and model: its model name would name its maker.
  cpu="$(uname -m) (family $(grep -m1 '^cpu family' /proc/cpuinfo | cut -d: -f2 | tr -d ' '), model $(grep -m1 '^model[[:space:]]*:' /proc/cpuinfo | cut -d: -f2 | tr -d ' '))"
  memory="$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
  commit="$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!SOAK.md' 2>/dev/null || echo ", with uncommitted changes")"
  report="$(mktemp "$out/SOAK.md.XXXXXX")"
  {
    echo "# Soak"
    echo
    echo "Written by \`bash scripts/soak.sh${options_given}\`, started $started_date, commit $commit;"
    echo "it ran for $(awk -v s="$(elapsed "$started")" 'BEGIN { printf "%d min %d s", s / 60, s % 60 }'). The script says what each step does."
    echo
    echo "| | |"
    echo "|---|---|"
    echo "| machine | $cpu, $(nproc) CPUs, $memory; $(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r) |"
    echo "| Wine | $(wine --version 2>/dev/null) |"
    echo "| load average | $load_at_start at the start, $(cut -d' ' -f1-3 /proc/loadavg) at the end |"
    echo "| workers | $workers processes side by side where a step runs several |"
    echo "| seed | $seed (random frames and fuzz runs; \`--seed $seed\` runs them again) |"
    echo
    echo "| step | volume | seconds | result | figures |"
    echo "|---|---|---:|---|---|"
    awk -F'\t' '{ gsub(/\|/, "\\|", $5); printf "| %s | %s | %s | %s | %s |\n", $1, $2, $3, $4, $5 }' "$results"
    echo
    echo "## Found"
    echo
    if [ -n "${finding:-}" ]; then
      echo "The soak stopped: $finding"
    else
      echo "Nothing: every step passed."
    fi
  } >"$report"
  mv "$report" "$repo/SOAK.md"
}

options_given=""
[ "$minutes" -gt 0 ] && options_given+=" --minutes $minutes"
options_given+=" --workers $workers --seed $seed"
load_at_start="$(cut -d' ' -f1-3 /proc/loadavg)"
finding=""

echo "soak: building"
bash scripts/build.sh >"$out/build.log" 2>&1 || { tail -n 20 "$out/build.log" >&2; echo "soak: the build failed" >&2; exit 1; }
bash scripts/wine-prefix.sh
bin=build/windows/bin

# ---- 1. callbacks -------------------------------------------------------------------------------

echo "soak: callbacks on $callback_inputs inputs each"
start="$EPOCHREALTIME"
if ! GAUGE_RANDOM_INPUTS="$callback_inputs" ctest --preset windows -R '^callbacks\.' -j "$workers" \
    >"$out/callbacks.log" 2>&1; then
  cp "$out/callbacks.log" "$out/failures/callbacks.log"
  fail "callbacks" "a callback test failed on its seeded inputs; every mismatch with its input's bits is in build/soak/failures/callbacks.log"
fi
record "callbacks: every callback of every module, and the readout format" \
  "$callback_inputs seeded inputs each, every callback's under each of 0x027F, 0x037F, 0x007F, 0x0F7F" "$(elapsed "$start")" "passed" \
  "$(grep -cE 'Test +#.*Passed' "$out/callbacks.log") test programs: $(grep -E 'Test +#' "$out/callbacks.log" | sed -E 's/.*: ([^ ]+) .*Passed +([0-9.]+) sec/\1 \2 s/' | paste -sd, | sed 's/,/, /g')"

# ---- 2. lives and frames ------------------------------------------------------------------------

# run_rounds NAME COMMAND...: one soak program in the background, its output in NAME.log.
pids=()
names=()
run_rounds() {
  local name="$1"
  shift
  "$@" >"$out/$name.log" 2>&1 &
  pids+=($!)
  names+=("$name")
}
wait_rounds() {
  local i status=0
  for i in "${!pids[@]}"; do
    if wait "${pids[$i]}"; then continue; fi
    status=1
    failed_round="${names[$i]}"
  done
  pids=()
  names=()
  return $status
}

# round_failed: stops the soak at the soak program that failed, with what it wrote down (the input
# of a fault, or what grew) from its failure file, or else the end of its output.
round_failed() {
  local kept="$out/failures/$failed_round.txt" what
  cat "$out/$failed_round.log" >&2
  if [ -s "$kept" ]; then what="$(tr '\n' ' ' <"$kept") (kept in build/soak/failures/$failed_round.txt)"
  else what="$(tail -n 2 "$out/$failed_round.log" | tr '\n' ' ') (its output is in build/soak/$failed_round.log)"; fi
  fail "$failed_round" "$what"
}

modules=()
for module in build/windows/modules/*.gau; do modules+=("$(basename "$module")"); done

echo "soak: $rounds lives and $rounds random frames of ${modules[*]}, $workers at a time"
start="$EPOCHREALTIME"
jobs_list=()
for module in "${modules[@]}"; do
  jobs_list+=("lives-${module%.gau}:soak_lives.exe $module $rounds")
  jobs_list+=("frames-${module%.gau}:soak_frames.exe $module $rounds $seed")
done
for job in "${jobs_list[@]}"; do
  name="${job%%:*}"
  read -r -a command <<<"${job#*:}"
  run_rounds "$name" wine "$bin/${command[0]}" "${command[@]:1}" "$(winepath -w "$out/failures/$name.txt" 2>/dev/null)"
  if [ "${#pids[@]}" -ge "$workers" ]; then
    wait_rounds || round_failed
  fi
done
wait_rounds || round_failed
for job in "${jobs_list[@]}"; do
  name="${job%%:*}"
  line="$(grep -E '^soak_(lives|frames): ' "$out/$name.log" | tail -1)"
  record "$name" "$rounds ${name%%-*}" "$(sed -nE 's/.* in ([0-9.]+) s;.*/\1/p' <<<"$line")" "passed" \
    "$(sed -E 's/^[^;]*; //' <<<"$line")"
done

# ---- 3. the workbench ---------------------------------------------------------------------------

# The workbench's way of drawing: its session and its view in a window (tests/soak/), where the
# build makes the workbench. One window at a time: a window that another one takes the focus from
# makes a GDI object or so for it, which is not the workbench's.
if [ -x "$bin/soak_workbench_frames.exe" ]; then
  echo "soak: $rounds workbench frames of ${modules[*]}, one at a time"
  jobs_list=()
  for module in "${modules[@]}"; do jobs_list+=("workbench-${module%.gau}:soak_workbench_frames.exe $module $rounds $seed"); done
  for job in "${jobs_list[@]}"; do
    name="${job%%:*}"
    read -r -a command <<<"${job#*:}"
    run_rounds "$name" wine "$bin/${command[0]}" "${command[@]:1}" "$(winepath -w "$out/failures/$name.txt" 2>/dev/null)"
    wait_rounds || round_failed
  done
  for job in "${jobs_list[@]}"; do
    name="${job%%:*}"
    line="$(grep -E '^soak_workbench_frames: ' "$out/$name.log" | tail -1)"
    record "$name" "$rounds frames" "$(sed -nE 's/.* in ([0-9.]+) s;.*/\1/p' <<<"$line")" "passed" "$(sed -E 's/^[^;]*; //' <<<"$line")"
  done
else
  record "workbench" "—" "—" "not built here" "this tree has no workbench; the step runs where the build makes $bin/soak_workbench_frames.exe"
fi

# ---- 4. fuzzing ---------------------------------------------------------------------------------

# fuzz_step NAME RUNS [fuzz.sh options]: a fuzz run with the soak's workers and seed.
fuzz_step() {
  local name="$1" runs="$2" line
  shift 2
  start="$EPOCHREALTIME"
  if ! FUZZ_RUNS="$runs" FUZZ_WORKERS="$workers" FUZZ_SEED="$seed" bash tools/module-reader/fuzz.sh "$@" >"$out/$name.log" 2>&1; then
    cp -r build/fuzz/*-seeds/findings "$out/failures/$name-findings" 2>/dev/null || true
    fail "$name" "the fuzz run found a problem; the input is in build/soak/failures/$name-findings/, the log in build/soak/$name.log"
  fi
  line="$(grep -E '^fuzz: [0-9]+ inputs in' "$out/$name.log" | tail -1)"
  record "$name" "$(sed -E 's/^fuzz: ([0-9]+) inputs.*/\1/' <<<"$line") inputs" "$(elapsed "$start")" "passed" \
    "$(sed -E 's/^fuzz: [0-9]+ inputs in [0-9.]+ s, //' <<<"$line")"
}

echo "soak: fuzzing, $real_module_runs inputs from the modules at their full size"
fuzz_step "fuzz: the built modules at full size" "$real_module_runs" --real-modules
echo "soak: fuzzing, $fuzz_runs inputs from the small seeds"
fuzz_step "fuzz: small seeds" "$fuzz_runs"
left=$((minutes * 60 - $(elapsed "$started")))
if [ "$left" -gt 60 ]; then
  echo "soak: fuzzing on from that corpus for the $left s left"
  FUZZ_CONTINUE=1 FUZZ_MAX_SECONDS="$left" fuzz_step "fuzz: small seeds, on for the minutes left" -1
fi

write_report
echo "soak: passed; wrote SOAK.md"
