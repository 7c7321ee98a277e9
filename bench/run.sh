#!/usr/bin/env bash
# The benchmark command. Times the README's build and test commands step by step, on a fresh
# checkout and on this working tree, and the test command's parts one by one on this tree and on an
# earlier commit; runs the benchmark program under Wine, and writes the results with the machine
# they ran on to BENCHMARKS.md at the top of the repository.
#
#   bash bench/run.sh [--warm-only] [--rounds N] [--cores LIST] [--before REV]
#
#   --warm-only   skip the fresh checkout: time the commands on this working tree only
#   --rounds N    rounds of the benchmark program (default 21; the figures are medians over them)
#   --cores LIST  hold the warm timings to these CPUs (taskset -c LIST, e.g. 0,1)
#   --before REV  the earlier commit timed beside this tree (default b3f4529, the last before the
#                 test command ran its fuzz run beside the tests); "none" skips it
set -euo pipefail
cd "$(dirname "$0")/.."
repo="$(pwd)"

fresh_checkout=1
rounds=21
cores=""
before_rev=b3f4529
while [ $# -gt 0 ]; do
  case "$1" in
    --warm-only) fresh_checkout=0 ;;
    --rounds) rounds="$2"; shift ;;
    --cores) cores="$2"; shift ;;
    --before) before_rev="$2"; shift ;;
    *) echo "usage: bash bench/run.sh [--warm-only] [--rounds N] [--cores LIST] [--before REV]" >&2; exit 2 ;;
  esac
  shift
done
pin=()
[ -n "$cores" ] && pin=(taskset -c "$cores")
source bench/wall_time.sh

scratch="$repo/build/bench"
rm -rf "$scratch"
mkdir -p "$scratch"

# Every bash script started below traces each command it runs, with the time it starts, into one
# file: the steps of scripts/build.sh and scripts/test.sh are timed as they are written, whatever
# they come to hold. (Bash reads BASH_ENV before running a script; root ignores PS4 from the
# environment, so the trace is switched on there.) Each line names its script, line and subshell
# depth: a command started in the background traces itself from a subshell, after the script has
# gone on.
cat >"$scratch/trace-steps.sh" <<'EOF'
PS4='+ ${EPOCHREALTIME} ${BASH_SOURCE[0]##*/}:${LINENO}:${BASH_SUBSHELL} '
exec 7>>"$BENCH_STEP_TRACE"
BASH_XTRACEFD=7
set -x
EOF

# timed_readme_commands DIR NAME [PREFIX...]: runs `bash scripts/test.sh` (which runs
# scripts/build.sh, which runs scripts/setup.sh) in DIR with the step trace on, behind PREFIX (say,
# taskset); leaves NAME.trace, NAME.log, NAME.status and NAME.end (the time it ended) in the scratch
# folder, and the load average before and after in NAME.load.
timed_readme_commands() {
  local dir="$1" name="$2"
  shift 2
  : >"$scratch/$name.trace"
  load_average >"$scratch/$name.load"
  set +e
  (cd "$dir" && BENCH_STEP_TRACE="$scratch/$name.trace" BASH_ENV="$scratch/trace-steps.sh" \
    "$@" bash scripts/test.sh) >"$scratch/$name.log" 2>&1
  echo $? >"$scratch/$name.status"
  set -e
  echo "$EPOCHREALTIME" >"$scratch/$name.end"
  load_average >>"$scratch/$name.load"
}

# step_table NAME: the steps of build.sh and test.sh from NAME.trace (the scripts' own, not what
# they start in the background, which runs beside the steps that follow), each with its wall time, in
# the order they ran, then the three phases: set-up (setup.sh), build (the rest of build.sh) and
# test (the rest of test.sh).
step_table() {
  local name="$1"
  awk -v end="$(cat "$scratch/$name.end")" '
    $1 ~ /^\++$/ && $3 ~ /^(build|test)\.sh:[0-9]+:0$/ {
      n++; at[n] = $2; where[n] = $3; sub(/:0$/, "", where[n])
      text = $0; sub(/^\++ [0-9.]+ [^ ]+ /, "", text); command[n] = text
    }
    END {
      at[n + 1] = end
      printf "| script | step | seconds |\n|---|---|---:|\n"
      for (i = 1; i <= n; i++) {
        seconds = at[i + 1] - at[i]
        split(where[i], parts, ":")
        if (parts[1] == "test.sh" && command[i] ~ /scripts\/build\.sh/) {
          phase = "wrapper"
        } else if (command[i] ~ /scripts\/setup\.sh/) {
          phase = "set-up"
        } else if (parts[1] == "build.sh") {
          phase = "build"
        } else {
          phase = "test"
        }
        total[phase] += seconds
        if (phase == "wrapper" || seconds < 0.01) { small += seconds; continue }
        gsub(/\|/, "\\|", command[i])
        printf "| `%s` | `%s` | %.2f |\n", where[i], command[i], seconds
      }
      printf "| | steps under 0.01 s each | %.2f |\n", small
      printf "| **set-up** | `bash scripts/setup.sh` | **%.2f** |\n", total["set-up"]
      printf "| **build** | the rest of `bash scripts/build.sh` | **%.2f** |\n", total["build"]
      printf "| **test** | the rest of `bash scripts/test.sh` | **%.2f** |\n", total["test"]
      printf "| **all** | `bash scripts/test.sh` | **%.2f** |\n", end - at[1]
    }' "$scratch/$name.trace"
}

# slowest_build_steps DIR: the ten longest steps of the Ninja builds in DIR/build, from Ninja's log.
slowest_build_steps() {
  local dir="$1"
  printf "| build | output | seconds |\n|---|---|---:|\n"
  for preset in windows native; do
    local log="$dir/build/$preset/.ninja_log"
    [ -f "$log" ] || continue
    # Outputs named by absolute path (the docs pictures) are shown from the checkout's top.
    awk -v preset="$preset" -v top="$(cd "$dir" && pwd)/" 'NR > 1 && !seen[$4]++ {
        out = $4; if (index(out, top) == 1) out = substr(out, length(top) + 1)
        printf "%s\t%s\t%.2f\n", preset, out, ($2 - $1) / 1000 }' "$log"
  done | sort -t"$(printf '\t')" -k3,3 -rn |
    # The first ten, read to the end (head would leave sort writing into a closed pipe).
    awk -F'\t' 'NR <= 10 { printf "| %s | `%s` | %.2f |\n", $1, $2, $3 }'
}

# prefix_note NAME: how long creating the Wine prefix took, if NAME's run created it.
prefix_note() {
  awk '
    $3 ~ /^wine-prefix\.sh:/ && /creating/ && !start { start = $2 }
    start && !end && touched { end = $2 }
    start && $3 ~ /^wine-prefix\.sh:/ && $4 == "touch" { touched = 1 }
    END {
      if (start && end)
        printf "Creating the Wine prefix (`scripts/wine-prefix.sh`, run by the first Windows program that needs it) took %.2f s of that.\n", end - start
    }' "$scratch/$1.trace"
}

status_note() {
  local status
  status="$(cat "$scratch/$1.status")"
  if [ "$status" = 0 ]; then echo "it ended with status 0"; else
    echo "**it ended with status $status** (the last lines of its output: \`$(tail -n 3 "$scratch/$1.log" | tr '\n`|' '   ' | cut -c1-300)\`)"
  fi
}

# ---- 1. The README's commands on a fresh checkout of HEAD, then on this working tree ----------

if [ "$fresh_checkout" = 1 ]; then
  echo "bench: timing the README's commands on a fresh checkout of HEAD"
  git clone --quiet "$repo" "$scratch/checkout"
  timed_readme_commands "$scratch/checkout" fresh
fi
echo "bench: timing the README's commands on the working tree"
timed_readme_commands "$repo" warm "${pin[@]}"

# ---- 1b. The test command's parts, each alone, on this tree and on the earlier commit ----------

if [ "$before_rev" != none ]; then
  echo "bench: building $before_rev, then timing its test command and each of its parts"
  git clone --quiet "$repo" "$scratch/before"
  git -C "$scratch/before" checkout --quiet "$before_rev"
  (cd "$scratch/before" && bash scripts/test.sh) >"$scratch/before-first-run.log" 2>&1 ||
    { tail -n 20 "$scratch/before-first-run.log" >&2; echo "bench: $before_rev does not build and pass" >&2; exit 1; }
  timed_readme_commands "$scratch/before" before "${pin[@]}"
  time_parts "$scratch/before" before
fi
echo "bench: timing each part of the test command on the working tree"
time_parts "$repo" after

# ---- 2. The benchmark program -------------------------------------------------------------------

echo "bench: running the benchmark program ($rounds rounds)"
bash scripts/wine-prefix.sh
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
bash scripts/wine-run.sh build/windows/bin/gauge_bench.exe --rounds "$rounds" >"$scratch/bench.md" \
  2>"$scratch/bench.err" || { cat "$scratch/bench.err" >&2; exit 1; }
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- 2b. The workbench: from a changed value to the picture on the screen ----------------------

# On a virtual display large enough for the temperature gauge at zoom 4, pinned to the last core.
echo "bench: timing the workbench's frames"
workbench_load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
bash scripts/with-xvfb.sh --screen 2560x2100 taskset -c "$(($(nproc) - 1))" \
  bash scripts/wine-run.sh build/windows/bin/workbench_latency.exe >"$scratch/workbench.md" \
  2>"$scratch/workbench.err" || { cat "$scratch/workbench.err" >&2; exit 1; }
workbench_load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- 2c. Panels: each gauge alone and whole panels on the drawing host -------------------------

# Pinned to the last core, as the workbench's frames are.
echo "bench: timing the drawing host's frames, alone and on panels"
panel_load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
taskset -c "$(($(nproc) - 1))" bash scripts/wine-run.sh build/windows/bin/panel_frames.exe \
  >"$scratch/panels.md" 2>"$scratch/panels.err" || { cat "$scratch/panels.err" >&2; exit 1; }
panel_load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

# ---- 2d. The live feed: from a datagram to the screen, and FlightGear's rates ------------------

echo "bench: timing the live feed"
bash bench/feed.sh --section-only >"$scratch/feed.md"

# ---- 3. BENCHMARKS.md ---------------------------------------------------------------------------

# The CPU by architecture, family and model: its model name would name its maker.
cpu="$(uname -m)"
family="$(grep -m1 '^cpu family' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')"
model="$(grep -m1 '^model[[:space:]]*:' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')"
mhz="$(grep -m1 '^cpu MHz' /proc/cpuinfo | cut -d: -f2 | tr -d ' ')"
memory="$(awk '/^MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
virtual="$(grep -qw hypervisor /proc/cpuinfo && echo "a virtual machine" || echo "no hypervisor flag")"
commit="$(git rev-parse --short HEAD)$(git diff --quiet HEAD -- . ':!BENCHMARKS.md' 2>/dev/null || echo ", with uncommitted changes")"

{
  echo "# Benchmarks"
  echo
  echo "Written by \`bash bench/run.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $commit."
  echo "Everything below comes from that one run; \`bench/README.md\` says what is measured and how."
  echo
  echo "## Machine"
  echo
  echo "| | |"
  echo "|---|---|"
  echo "| CPU | $cpu (family $family, model $model), $mhz MHz, $(nproc) cores; $virtual |"
  echo "| memory | $memory |"
  echo "| system | $(. /etc/os-release && echo "$PRETTY_NAME"), Linux $(uname -r) |"
  echo "| Wine | $(wine --version 2>/dev/null) |"
  echo "| compilers | $(i686-w64-mingw32-g++-posix --version | head -1) for the Windows side; $(g++ --version | head -1) natively; $(cmake --version | head -1) |"
  echo "| load average | $load_before before the benchmark program, $load_after after |"
  echo
  echo "## Callbacks and lifecycle routines"
  echo
  cat "$scratch/bench.md"
  echo
  echo "## The workbench: from a changed value to the screen"
  echo
  echo "\`build/windows/bin/workbench_latency.exe\` on a virtual display, pinned to one core; load"
  echo "average $workbench_load_before before, $workbench_load_after after. \`bench/README.md\` says how it is measured."
  echo
  cat "$scratch/workbench.md"
  echo
  echo "## Panels: frames on the drawing host"
  echo
  echo "\`build/windows/bin/panel_frames.exe\`, pinned to one core; load average $panel_load_before"
  echo "before, $panel_load_after after. Each frame is what the workbench and \`gauge-panel\` draw:"
  echo "every gauge updated, generated and drawn, and the panel composed."
  echo
  cat "$scratch/panels.md"
  echo
  cat "$scratch/feed.md"
  echo
  echo "## Wall time of the README's commands"
  echo
  echo "\`bash scripts/test.sh\` runs \`bash scripts/build.sh\` (which runs \`bash scripts/setup.sh\`"
  echo "first), then the tests. Each step of the two scripts is timed as it runs; *set-up* is"
  echo "\`scripts/setup.sh\`, *build* the rest of \`scripts/build.sh\`, *test* the rest of"
  echo "\`scripts/test.sh\`. The machine is warm: every package is installed already, so set-up only"
  echo "checks (a cold set-up, which downloads and installs, is not measured)."
  if [ "$fresh_checkout" = 1 ]; then
    echo
    echo "### A fresh checkout of HEAD on this warm machine"
    echo
    echo "Nothing built yet, no Wine prefix; $(status_note fresh)."
    echo
    step_table fresh
    echo
    prefix_note fresh
    echo
    echo "The slowest build steps, from Ninja's log:"
    echo
    slowest_build_steps "$scratch/checkout"
  fi
  echo
  echo "### This working tree, built before"
  echo
  echo "What a developer waits for when running the commands again; $(status_note warm)."
  echo
  step_table warm
  echo
  before_after_section
} >"$scratch/BENCHMARKS.md"
# Only a whole report replaces the last one.
mv "$scratch/BENCHMARKS.md" BENCHMARKS.md

echo "bench: wrote BENCHMARKS.md"
