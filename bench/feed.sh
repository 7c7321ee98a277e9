#!/usr/bin/env bash
# The live feed's benchmark: from a datagram sent to the workbench's picture on the screen, median
# and 90th percentile (goal: under 16 ms), and FlightGear's own frame rate and datagram rate as the
# flight test saw them. Writes the section "The live feed" of BENCHMARKS.md, replacing the one there
# (bench/run.sh writes the rest, and keeps this section when it rewrites the file).
#
#   bash bench/feed.sh [--section-only]
#
# --section-only prints the section instead (bench/run.sh uses it). The flight test's figures come
# from its last run (bash scripts/test.sh --flight); without one the section says so.
set -euo pipefail
cd "$(dirname "$0")/.."
section_only=0
[ "${1:-}" = "--section-only" ] && section_only=1

bash scripts/build.sh >/dev/null
bash scripts/wine-prefix.sh
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
load_before="$(cut -d' ' -f1-3 /proc/loadavg)"
# On a virtual display, pinned to the last core, as bench/run.sh times the workbench's frames.
bash scripts/with-xvfb.sh taskset -c "$(($(nproc) - 1))" \
  bash scripts/wine-run.sh build/windows/bin/feed_latency.exe >"$scratch/latency.md" 2>"$scratch/latency.err" ||
  { cat "$scratch/latency.err" >&2; exit 1; }
load_after="$(cut -d' ' -f1-3 /proc/loadavg)"

figures=build/windows/flight/flight-figures.txt
figure() { awk -v key="$1" '$1 == key { printf "%.1f", $2 }' "$figures"; }
{
  echo "## The live feed"
  echo
  echo "Written by \`bash bench/feed.sh\` on $(date -u '+%Y-%m-%d %H:%M UTC'), commit $(git rev-parse --short HEAD)."
  echo
  echo "### From a datagram to the screen"
  echo
  echo "\`build/windows/bin/feed_latency.exe\` on a virtual display, pinned to one core; load average"
  echo "$load_before before, $load_after after. A sender on loopback sends one datagram every 25 ms,"
  echo "each moving the needle; the time runs from the send to the workbench's count of frames that"
  echo "reached the screen (after the paint and GdiFlush). The window's own measure, from the poll that"
  echo "took the datagram to the screen, is beside it. Goal: under 16 ms."
  echo
  cat "$scratch/latency.md"
  echo
  echo "### FlightGear during the flight test"
  echo
  if [ -f "$figures" ]; then
    echo "As the flight test (\`bash scripts/test.sh --flight\`, run $(date -u -r "$figures" '+%Y-%m-%d %H:%M UTC'))"
    echo "saw them while FlightGear flew (the checkpoints, where the feed is held back, left out), on a"
    echo "virtual display with Mesa's software rendering, the load of the test's own windows beside it:"
    echo
    echo "| | |"
    echo "|---|---|"
    echo "| FlightGear's frame rate (\`/sim/frame-rate\`, sampled each second) | median $(figure frame_rate_median), lowest $(figure frame_rate_min), highest $(figure frame_rate_max) frames a second |"
    echo "| datagrams that reached the test's own port (30 a second asked) | $(figure datagrams_per_second) a second |"
    echo "| the test's feed | $(sed -n 's/^feed feed check: //p' "$figures") |"
    readings="$(dirname "$figures")/flight-readings.md"
    if [ -f "$readings" ]; then
      echo
      echo "What FlightGear reported at each of the test's checkpoints, against what each gauge showed"
      echo "(the needle's direction on screen, clockwise from 3 o'clock, against the scale's for the EGT):"
      echo
      cat "$readings"
    fi
  else
    echo "No flight test has run on this tree yet: \`bash scripts/test.sh --flight\` measures them."
  fi
} >"$scratch/section.md"

if [ "$section_only" -eq 1 ]; then
  cat "$scratch/section.md"
  exit 0
fi
# The section replaced where it stands, or added at the end; only a whole file replaces the last.
awk -v section="$scratch/section.md" '
  /^## The live feed$/ { while ((getline line < section) > 0) print line; skipping = 1; done = 1; next }
  skipping && /^## / { skipping = 0 }
  !skipping { print }
  END { if (!done) { print ""; while ((getline line < section) > 0) print line } }' \
  BENCHMARKS.md >"$scratch/BENCHMARKS.md"
mv "$scratch/BENCHMARKS.md" BENCHMARKS.md
echo "bench: wrote the live feed's section of BENCHMARKS.md"
