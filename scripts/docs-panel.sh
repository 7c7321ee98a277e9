#!/usr/bin/env bash
# Draws docs/panel.png, the README's picture of the shipped panel (panels/demo/panel.cfg): the
# altimeter at 2500 m and 1013.5 mb, the temperature gauge at 600 °C (drawn scaled), the example
# vertical speed indicator climbing at 500 ft/min, and the example starter, which reads the same
# 74 as feet, at 2500 ft.
# Needs the Windows build, which runs this script when a module, gauge-panel, the panel or this
# script changes.
set -euo pipefail
cd "$(dirname "$0")/.."
# 335=2: the altimeter reads 74 in metres; 342 in sixteenths of a millibar; 144 at 0.0525 °C a
# unit on the temperature gauge; 96 in metres per second on the vertical speed indicator. The
# starter reads 74 as feet whatever 335 says.
bash scripts/gauge-panel panels/demo/panel.cfg --set 335=2 --set 74=2500 --set 342=16216 \
  --set "144=$(awk 'BEGIN { printf "%.10f", 600 / 0.0525 }')" \
  --set "96=$(awk 'BEGIN { printf "%.10f", 500 * 0.3048 / 60 }')" \
  -o docs/panel.png
