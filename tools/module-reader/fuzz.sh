#!/usr/bin/env bash
# Builds the gauge-inspect fuzz target with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build/fuzz, then runs it for a fixed number of inputs over a corpus
# of the committed seeds (fuzz/corpus) and the built modules, when they exist.
# Exits non-zero when the build fails or the fuzzer finds anything; the input that did it is kept in
# build/fuzz/findings/.
#
# Settings (environment): FUZZ_RUNS inputs to run (default 100000), FUZZ_SEED (default 1),
# FUZZ_CXX the compiler (default clang++), GAUGE_MODULE_DIR where the built modules are.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$root/build/fuzz"
runs="${FUZZ_RUNS:-100000}"
seed="${FUZZ_SEED:-1}"
modules="${GAUGE_MODULE_DIR:-$root/build/windows/modules}"
cxx="${FUZZ_CXX:-clang++}"

command -v "$cxx" >/dev/null || { echo "fuzz: $cxx not found (Debian packages clang and libclang-rt-14-dev)" >&2; exit 2; }

flags=(-std=c++20 -O1 -g -fno-omit-frame-pointer -fsanitize=address,undefined -fno-sanitize-recover=all -I"$here/src")
mkdir -p "$out/obj"
sources=(read_error pe_image pe_tables records resources gauge_walk reference_scan host_checks gauge_module text_util text_report json_report)

echo "fuzz: building with $cxx into $out"
printf '%s\n' "${sources[@]}" |
  xargs -P "$(nproc)" -I{} "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$here/src/{}.cpp" -o "$out/obj/{}.o"
objects=()
for name in "${sources[@]}"; do objects+=("$out/obj/$name.o"); done
"$cxx" "${flags[@]}" -fsanitize=fuzzer "$here/fuzz/reader_fuzz.cpp" "${objects[@]}" -o "$out/reader_fuzz"

corpus="$out/corpus"
rm -rf "$corpus"
mkdir -p "$corpus" "$out/findings"
cp "$here"/fuzz/corpus/*.gau "$corpus/"
for module in tarvik.gau morvel.gau; do
  [ -f "$modules/$module" ] || echo "fuzz: $modules/$module not built: not in the corpus"
done
# Every module the build made, ours and any other gauge's.
for module in "$modules"/*.gau; do
  [ -f "$module" ] && cp "$module" "$corpus/"
done

echo "fuzz: $runs inputs, seed $seed, corpus of $(ls "$corpus" | wc -l) files"
# -max_len covers the largest module, so that mutations of the real files are not cut to 4 KiB.
status=0
"$out/reader_fuzz" "$corpus" -runs="$runs" -seed="$seed" -max_len=300000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$out/findings/" -print_final_stats=1 >"$out/fuzz.log" 2>&1 || status=$?
tail -n 20 "$out/fuzz.log"
if [ "$status" -ne 0 ]; then
  echo "fuzz: FOUND A PROBLEM (exit $status); full log $out/fuzz.log, inputs in $out/findings/" >&2
  exit 1
fi
echo "fuzz: $runs inputs, no findings"
