#!/usr/bin/env bash
# Draws docs/flight.png, the README's animation of the recorded flight (scenarios/flight-c172p.txt)
# on the shipped panel: a time-lapse forty times as fast, a frame for every 20 s of the flight, each
# shown half a second, so that the whole flight fits a picture a page can hold. The recording's
# times are divided by forty into a scenario of the build's own; nothing else of it changes.
# Needs the Windows build, which runs this script when a module, gauge-panel, the panel, the
# recording or this script changes.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/docs
awk '/^[[:space:]]*(#|$)/ { next } { $1 = $1 / 40; print }' scenarios/flight-c172p.txt >build/docs/flight-time-lapse.txt
bash scripts/gauge-panel panels/demo/panel.cfg --scenario build/docs/flight-time-lapse.txt --fps 2 -o docs/flight.png
