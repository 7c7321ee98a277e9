#!/usr/bin/env bash
# Builds the gauge-inspect fuzz target (preset "fuzz": the whole reading of a module and both
# reports, under clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer) into
# build/fuzz, then runs it for a fixed number of inputs from a fixed seed.
#
#   fuzz.sh                 over small seeds: the hand-made broken files of fuzz/corpus/ and every
#                           gauge module of the build relinked with tiny bitmaps
#                           (build/windows/fuzz-seeds/, a few KB each)
#   fuzz.sh --real-modules  over the built modules at their full size (build/windows/modules/)
#
# The same seeds, input count and seed give the same run. Exits non-zero when the build fails or the
# fuzzer finds anything; the input that did it is kept in build/fuzz/<run>/findings/.
#
# Settings (environment): FUZZ_RUNS inputs to run (default 100000), FUZZ_SEED (default 1),
# FUZZ_WORKERS (default 1; more runs that many fuzzing processes side by side, libFuzzer's fork
# mode, for long runs: their inputs no longer repeat from run to run), FUZZ_MAX_SECONDS (stop
# after that long even if FUZZ_RUNS are not done; FUZZ_RUNS=-1 for no count), FUZZ_CONTINUE=1
# (start from the corpus the last run of the same seeds left, instead of from the seeds alone),
# GAUGE_MODULE_DIR where the built modules are for --real-modules (default build/windows/modules).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
runs="${FUZZ_RUNS:-100000}"
seed="${FUZZ_SEED:-1}"
workers="${FUZZ_WORKERS:-1}"
max_seconds="${FUZZ_MAX_SECONDS:-0}"
continue_run="${FUZZ_CONTINUE:-0}"
modules="${GAUGE_MODULE_DIR:-$root/build/windows/modules}"

seeds=small
case "${1:-}" in
  "") ;;
  --real-modules) seeds=real ;;
  *) echo "usage: fuzz.sh [--real-modules]" >&2; exit 2 ;;
esac

command -v clang++ >/dev/null || { echo "fuzz: clang++ not found (Debian packages clang and libclang-rt-14-dev)" >&2; exit 2; }
cd "$root"
# Configured once; after that Ninja reconfigures by itself when a CMake file changes.
[ -f build/fuzz/build.ninja ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)" >/dev/null
target="$root/build/fuzz/tools/module-reader/fuzz/reader_fuzz"

out="$root/build/fuzz/$seeds-seeds"
if [ "$continue_run" = 1 ] && [ -d "$out/corpus" ]; then
  rm -rf "$out/findings"
  mkdir -p "$out/findings"
elif [ "$seeds" = small ]; then
  rm -rf "$out"
  mkdir -p "$out/corpus" "$out/findings"
  cp "$here"/fuzz/corpus/*.gau "$out/corpus/"
  # Named by module, so that each stays a seed of its own beside the hand-made files.
  for module in build/windows/fuzz-seeds/*.gau; do
    [ -f "$module" ] && cp "$module" "$out/corpus/seed-$(basename "$module")"
  done
  [ -n "$(ls build/windows/fuzz-seeds 2>/dev/null)" ] || echo "fuzz: no gauge modules in build/windows/fuzz-seeds/ (build the Windows side): only the hand-made seeds"
else
  rm -rf "$out"
  mkdir -p "$out/corpus" "$out/findings"
  # Every module the build made, ours and any other gauge's.
  cp "$modules"/*.gau "$out/corpus/" 2>/dev/null ||
    { echo "fuzz: no gauge modules in $modules: build the Windows side first" >&2; exit 2; }
fi
# Room for mutations to grow the largest seed by a page or so; longer inputs add nothing.
largest="$(stat -c %s "$out"/corpus/* | sort -n | tail -1)"
max_len=$(((largest + 4095) / 4096 * 4096 + 4096))

# Throughput settings of the sanitizer: a smaller quarantine of freed memory, and no stack kept for
# every allocation (a finding's report then lacks where its memory was allocated; the command
# printed below reruns the input with the full report).
export ASAN_OPTIONS="${ASAN_OPTIONS:-quarantine_size_mb=16:malloc_context_size=0}"
options=(-runs="$runs" -seed="$seed" -max_len="$max_len" -reload=0 -timeout=10 -rss_limit_mb=2048
         -artifact_prefix="$out/findings/" -print_final_stats=1)
[ "$workers" -gt 1 ] && options+=(-fork="$workers" -ignore_crashes=0)
[ "$max_seconds" -gt 0 ] && options+=(-max_total_time="$max_seconds")

# Without address randomisation: pointers that the reading compares (iterators, heap and stack
# addresses) end up in libFuzzer's table of recent comparisons, from which it takes bytes to insert,
# so that with random addresses two runs from the same seed part ways after some thousand inputs.
# Where the system does not allow it (some containers), the run goes on with random addresses.
fixed_addresses=(setarch "$(uname -m)" -R)
"${fixed_addresses[@]}" true 2>/dev/null ||
  { fixed_addresses=(); echo "fuzz: cannot turn off address randomisation here: runs from one seed may differ"; }

echo "fuzz: $runs inputs, seed $seed, $workers worker(s), $(ls "$out/corpus" | wc -l) $seeds seeds of at most $largest bytes, -max_len=$max_len"
start="$EPOCHREALTIME"
status=0
"${fixed_addresses[@]}" "$target" "$out/corpus" "${options[@]}" >"$out/fuzz.log" 2>&1 || status=$?
seconds="$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.1f", b - a }')"
if [ "$status" -ne 0 ]; then
  tail -n 40 "$out/fuzz.log"
  echo "fuzz: FOUND A PROBLEM (exit $status) after $seconds s; full log $out/fuzz.log, input in $out/findings/" >&2
  for finding in "$out"/findings/*; do
    [ -f "$finding" ] && echo "fuzz: to see it again with the sanitizer's full report: ASAN_OPTIONS= $target $finding" >&2
  done
  exit 1
fi
# The final coverage (libFuzzer's "cov:" edges and "ft:" features) from its last status line, its
# own count and average rate. Workers report in other units: their final corpus is then run once
# through the target to count it the way a single process does.
last="$(grep -E '^#[0-9]+.*cov: [0-9]+ ft: [0-9]+' "$out/fuzz.log" | tail -1)"
if [ "$workers" -gt 1 ]; then
  last="$("${fixed_addresses[@]}" "$target" "$out/corpus" -runs=0 -max_len="$max_len" 2>&1 | grep INITED | tail -1)"
fi
cov="$(sed -E 's/.*cov: ([0-9]+).*/\1/' <<<"$last")"
ft="$(sed -E 's/.*ft: ([0-9]+).*/\1/' <<<"$last")"
done_runs="$(sed -nE 's/^stat::number_of_executed_units:[[:space:]]*([0-9]+).*/\1/p' "$out/fuzz.log" | tail -1)"
[ -n "$done_runs" ] || done_runs="$(grep -E '^#[0-9]+' "$out/fuzz.log" | tail -1 | sed -E 's/^#([0-9]+).*/\1/')"
rate="$(sed -nE 's/^stat::average_exec_per_sec:[[:space:]]*([0-9]+).*/\1/p' "$out/fuzz.log" | tail -1)"
[ -n "$rate" ] || rate="$(awk -v n="$done_runs" -v s="$seconds" 'BEGIN { printf "%.0f", n / s }')"
echo "fuzz: $done_runs inputs in $seconds s, $rate inputs/s, cov $cov ft $ft, corpus of $(ls "$out/corpus" | wc -l) files, no findings"
