#!/usr/bin/env bash
# gauge-preview --scenario, checked from outside: the animated PNG is split into its frames by an
# independent decoder (apngdis), and each frame must hold exactly the pixels gauge-preview --set
# writes as a single picture for the values at the frame's time, with the same --panel choice.
# The frame count and each frame's delay are checked too. The expected values are written out
# here by hand from the scenario's rules, not computed by the code under test.
#   animation_frames.sh BUILD_DIR
set -euo pipefail
build="$(cd "$1" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
preview=(bash "$here/../../scripts/wine-run.sh" "$build/bin/gauge-preview.exe")
work="$build/tests/animation/work"
rm -rf "$work"
mkdir -p "$work"
cd "$work"
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# The pixels of a PNG, as raw RGBA bytes.
pixels() { convert "$1" -depth 8 rgba:-; }

# check NAME MODULE FPS "PREVIEW OPTIONS" SCENARIO "SETTINGS OF FRAME 1" "... FRAME 2" ...
# Each frame's settings are --set options; DELAYS holds the expected delay of each frame.
check() {
  local name="$1" module="$2" fps="$3" options="$4" scenario="$5"
  shift 5
  local frames=("$@")
  mkdir -p "$name"
  printf '%s\n' "$scenario" > "$name/scenario.txt"
  # shellcheck disable=SC2086
  if ! "${preview[@]}" "$module" $options --scenario "$name/scenario.txt" --fps "$fps" \
       -o "$name/animation.png" > "$name/preview.log" 2>&1; then
    fail "$name: gauge-preview --scenario failed: $(cat "$name/preview.log")"
    return
  fi
  (cd "$name" && apngdis animation.png frame > apngdis.log 2>&1) ||
    { fail "$name: apngdis could not read the animation: $(cat "$name/apngdis.log")"; return; }
  local count
  count=$(find "$name" -name 'frame*.png' | wc -l)
  [ "$count" -eq "${#frames[@]}" ] || fail "$name: expected ${#frames[@]} frames, the file holds $count"

  # The single pictures, drawn side by side.
  local k pids=()
  for k in "${!frames[@]}"; do
    # shellcheck disable=SC2086
    "${preview[@]}" "$module" $options ${frames[$k]} -o "$name/single$k.png" > "$name/single$k.log" 2>&1 &
    pids+=($!)
  done
  for k in "${!pids[@]}"; do
    wait "${pids[$k]}" || fail "$name: gauge-preview ${frames[$k]} failed: $(cat "$name/single$k.log")"
  done
  for k in "${!frames[@]}"; do
    local frame
    frame="$name/$(printf 'frame%0*d.png' "${#count}" $((k + 1)))"
    [ -f "$frame" ] || continue
    cmp -s <(pixels "$frame") <(pixels "$name/single$k.png") ||
      fail "$name: frame $((k + 1)) differs from gauge-preview ${frames[$k]}"
    local delay expected="${DELAYS[$k]}"
    delay=$(cat "${frame%.png}.txt")
    [ "$delay" = "delay=$expected" ] || fail "$name: frame $((k + 1)) has $delay, expected delay=$expected"
  done
  echo "$name: ${#frames[@]} frames checked"
}

# The altimeter, see-through outside its bezel (no --panel): the hands turn, a value set only by
# --set (the pressure) holds throughout, and NaN is not interpolated towards.
#   t     0    0.25  0.5  0.75  1     1.25  1.5
#   74    0    250   500  750   1000  1000  nan
DELAYS=(1/4 1/4 1/4 1/4 1/4 1/4 1/1)
check climb tarvik.gau 4 "--set 342=15200" \
  "$(printf '# a climb, then a reading that is not a number\n0 335=2 74=0\n1 74=1000\n1.5 74=nan\n')" \
  "--set 342=15200 --set 335=2 --set 74=0" \
  "--set 342=15200 --set 335=2 --set 74=250" \
  "--set 342=15200 --set 335=2 --set 74=500" \
  "--set 342=15200 --set 335=2 --set 74=750" \
  "--set 342=15200 --set 335=2 --set 74=1000" \
  "--set 342=15200 --set 335=2 --set 74=1000" \
  "--set 342=15200 --set 335=2 --set 74=nan"

# The temperature gauge on a panel colour, from a first line that is not at 0 s, with a last step
# shorter than 1/fps: at 2 fps from 0.25 s, frames at 0.25, 0.75 and 1.25 s, then the last line at
# 1.5 s, reached after 250 ms. 144 rises 2000 units per second.
DELAYS=(1/2 1/2 250/1000 1/1)
check ramp morvel.gau 2 "--panel 203040" \
  "$(printf '0.25 144=0\n1.5 144=2500\n')" \
  "--panel 203040 --set 144=0" \
  "--panel 203040 --set 144=1000" \
  "--panel 203040 --set 144=2000" \
  "--panel 203040 --set 144=2500"

if [ "$failures" -ne 0 ]; then
  echo "$failures failures; the files are in $work"
  exit 1
fi
rm -rf "$work"
