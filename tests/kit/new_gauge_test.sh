#!/usr/bin/env bash
# scripts/new-gauge run as a gauge author runs it, in a scratch copy of the parts of the tree it
# reads: each bad name refused with its reason and nothing made, then a new gauge made and built at
# once into NAME.gau (export list and gauge name its own) with its fuzz seed, a copy of its folder
# refused by the build, so a half-renamed gauge cannot build as a second module, and the folder
# removed again: the next build keeps neither its module nor its seed.
# Usage: new_gauge_test.sh SOURCE_ROOT SCRATCH_DIR OBJDUMP
set -uo pipefail
source_root="$1"
scratch="$2"
objdump="$3"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

rm -rf "$scratch"
mkdir -p "$scratch/tree/scripts" "$scratch/tree/examples" "$scratch/tree/tools" "$scratch/tree/other"
tree="$scratch/tree"
cp "$source_root/scripts/new-gauge" "$tree/scripts/"
cp -R "$source_root/cmake" "$source_root/framework" "$tree/"
mkdir -p "$tree/tests"
cp -R "$source_root/tests/fuzz_seeds" "$tree/tests/"
cp -R "$source_root/examples/starter" "$tree/examples/"
# A gauge folder of another name that already makes tarvik.gau.
printf 'add_gauge_module(\n  NAME tarvik\n  VERSION 1.0.0.0)\n' >"$tree/other/gauge.cmake"

# Each row: module name, gauge name, what the refusal must say.
refusals=(
  "tarvik|Gauge|'tarvik' is taken: other/gauge.cmake already makes tarvik.gau"
  "starter|Gauge|'starter' is taken: the folder examples/starter already exists"
  "tools|Gauge|'tools' is taken: the folder tools already exists"
  "TOOLS|Gauge|use lowercase letters"
  "gtest|Gauge|'gtest' is taken: the build already has a target of that name"
  "altimeter|Gauge|longer than 8 characters"
  "vs i|Gauge|is not a module name"
  "vsi/x|Gauge|is not a module name"
  "aux|Gauge|a device name that Windows reserves"
  "com1|Gauge|a device name that Windows reserves"
  "vsi.gau|Gauge|without .gau"
  "vsi|Température|not printable ASCII"
  "vsi|Tab	here|not printable ASCII"
  "vsi||no gauge name given"
  "vsi| Vertical|begins or ends with a space"
)
for row in "${refusals[@]}"; do
  IFS='|' read -r name title expected <<<"$row"
  output="$(bash "$tree/scripts/new-gauge" "$name" "$title" 2>&1)"
  status=$?
  [ "$status" -eq 1 ] || fail "$name / $title: expected status 1, got $status: $output"
  [[ "$output" == *"$expected"* ]] || fail "$name / $title: expected \"$expected\", got: $output"
done
leftovers="$(find "$tree" -maxdepth 2 -name '.new-gauge-*')"
[ -z "$leftovers" ] || fail "refusals left scratch folders: $leftovers"
[ ! -e "$tree/vsi" ] || fail "a refused name made a folder"
output="$(bash "$tree/scripts/new-gauge" vsi Gauge --in elsewhere 2>&1)"
[[ "$output" == *"--in takes 'examples' only"* ]] || fail "--in elsewhere: $output"

# A good one, with a name that needs quoting in C++ and in CMake.
title='Rate of climb "B" \ $1'
output="$(bash "$tree/scripts/new-gauge" roc "$title" 2>&1)" || fail "new-gauge roc: $output"
[ -f "$tree/roc/gauge.cmake" ] || fail "no roc/gauge.cmake: $output"
grep -q 'NAME roc' "$tree/roc/gauge.cmake" || fail "roc/gauge.cmake does not name the module roc"
output="$(bash "$tree/scripts/new-gauge" roc "Again" 2>&1)"
[[ "$output" == *"'roc' is taken: the folder roc already exists"* ]] || fail "roc a second time: $output"

# Built at once, with the build's own function and nothing else: the module's file name, export
# list and gauge name are the new gauge's.
cat >"$tree/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(new_gauge_check LANGUAGES C CXX RC)
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
include(cmake/gauge_module.cmake)
add_gauge_folders()
add_subdirectory(tests/fuzz_seeds)
CMAKE
rm -rf "$tree/other"
build="$scratch/build"
if ! configure="$(cmake -S "$tree" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
                   -DCMAKE_TOOLCHAIN_FILE="$tree/cmake/mingw-i686.cmake" 2>&1)"; then
  fail "the tree with roc/ does not configure: $configure"
elif ! built="$(cmake --build "$build" 2>&1)"; then
  fail "roc/ does not build: $built"
else
  module="$build/modules/roc.gau"
  [ -f "$module" ] || fail "no roc.gau: $(ls "$build/modules" 2>&1)"
  library="$("$objdump" -p "$module" | sed -nE 's/^Name[[:space:]]+[0-9a-f]+[[:space:]]+//p')"
  [ "$library" = "roc.gau" ] || fail "roc.gau's export list names \"$library\""
  grep -qaF "$title" "$module" || fail "roc.gau does not carry the gauge name $title"
  [ -f "$build/fuzz-seeds/roc.gau" ] || fail "no fuzz seed of roc.gau: $(ls "$build/fuzz-seeds" 2>&1)"
fi

# A copy of the folder, not renamed: the build refuses it, naming both folders.
cp -R "$tree/roc" "$tree/roc2"
output="$(cmake -S "$tree" -B "$build" 2>&1)"
[[ "$output" == *"declared twice"* && "$output" == *roc2/gauge.cmake* ]] ||
  fail "a copied folder was not refused: $output"
rm -rf "$tree/roc2"

# A source to compile for size that the module does not build: refused, with its name.
sed -i 's|^  SOURCES \(.*\))$|  SOURCES \1\n  SIZE_OPTIMIZED callback.cpp)|' "$tree/roc/gauge.cmake"
grep -q SIZE_OPTIMIZED "$tree/roc/gauge.cmake" || fail "roc/gauge.cmake has no one-line SOURCES to add to"
output="$(cmake -S "$tree" -B "$build" 2>&1 | tr -s '[:space:]' ' ')"  # CMake wraps its messages
[[ "$output" == *"SIZE_OPTIMIZED: $tree/roc/callback.cpp is not among the SOURCES"* ]] ||
  fail "a misspelt SIZE_OPTIMIZED source was not refused: $output"

# The folder removed: the next build forgets the module, and keeps the starter's.
rm -rf "$tree/roc"
if ! built="$(cmake --build "$build" 2>&1)"; then
  fail "the tree without roc/ does not build: $built"
else
  for left in modules/roc.gau fuzz-seeds/roc.gau gauges/roc; do
    [ ! -e "$build/$left" ] || fail "roc/ removed, but the build kept $left"
  done
  for kept in modules/starter.gau fuzz-seeds/starter.gau; do
    [ -f "$build/$kept" ] || fail "roc/ removed, and the build lost $kept"
  done
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s)"
  exit 1
fi
echo "new-gauge: ${#refusals[@]} refusals, a new gauge built as roc.gau and forgotten once removed"
