#!/usr/bin/env bash
# Draws the contact sheets the README and the gauge guide show, each gauge at several states:
#   docs/altimeter-sheet.png     the altimeter at 0, 2500, 10000 and -100 m, and 10000 ft
#   docs/temperature-sheet.png   the temperature gauge at 0, 300, 600, 900 and 1200 degrees C
#   docs/vsi-sheet.png           the example vertical speed indicator, climbing and descending
# Needs the Windows build, which runs this script when a module, the previewer or this script changes.
set -euo pipefail
cd "$(dirname "$0")/.."
preview=scripts/gauge-preview

# Token 335 at 2 puts the altimeter in metres; 342 is the pressure setting in sixteenths of a
# millibar (16212 = 1013.25 mb, 16216 = 1013.5 mb, which the readout rounds up).
bash "$preview" tarvik.gau --set 335=2 --set 342=16212 \
  --frame "0 m, 1013 mb" --set 74=0 \
  --frame "2500 m, 1013 mb" --set 74=2500 \
  --frame "10000 m, 1014 mb" --set 74=10000 --set 342=16216 \
  --frame "-100 m, 950 mb" --set 74=-100 --set 342=15200 \
  --frame "10000 ft = 3048 m (feet mode)" --set 335=0 --set 74=10000 \
  -o docs/altimeter-sheet.png

# The temperature gauge shows 0.0525 degrees C per unit of token 144: degrees / 0.0525.
frames=()
for celsius in 0 300 600 900 1200; do
  frames+=(--frame "$celsius °C" --set "144=$(awk -v c="$celsius" 'BEGIN { printf "%.10f", c / 0.0525 }')")
done
bash "$preview" morvel.gau "${frames[@]}" -o docs/temperature-sheet.png

# The example vertical speed indicator (examples/vsi), for docs/writing-a-gauge.md. Token 96 is
# its vertical speed in metres per second: feet per minute x 0.3048 / 60.
frames=()
for fpm in 0 800 2000 -1200 -3000; do
  frames+=(--frame "$fpm ft/min" --set "96=$(awk -v f="$fpm" 'BEGIN { printf "%.10f", f * 0.3048 / 60 }')")
done
bash "$preview" vsi.gau "${frames[@]}" -o docs/vsi-sheet.png
