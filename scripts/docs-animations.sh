#!/usr/bin/env bash
# Draws the animations the README shows beside the contact sheets, from the shipped scenarios:
#   docs/altimeter-climb.png     the altimeter climbing from 0 to 12,000 m (altimeter-climb-metres.txt)
#   docs/temperature-ramp.png    the temperature gauge from 0 to 1400 degrees C (temperature-ramp.txt)
# On the contact sheets' grey panel, at 10 frames per second, which keeps each file under a
# megabyte. Draws the one named (altimeter-climb or temperature-ramp), or both. The Windows build
# runs this for an animation when its module, the previewer, its scenario or this script changes.
#   docs-animations.sh [altimeter-climb|temperature-ramp]
set -euo pipefail
cd "$(dirname "$0")/.."
preview=scripts/gauge-preview
panel=505860
fps=10

draw() {  # draw NAME MODULE SCENARIO
  bash "$preview" "$2" --scenario "scenarios/$3" --fps "$fps" --panel "$panel" -o "docs/$1.png"
}
case "${1:-both}" in
  altimeter-climb) draw altimeter-climb tarvik.gau altimeter-climb-metres.txt ;;
  temperature-ramp) draw temperature-ramp morvel.gau temperature-ramp.txt ;;
  both)
    draw altimeter-climb tarvik.gau altimeter-climb-metres.txt
    draw temperature-ramp morvel.gau temperature-ramp.txt
    ;;
  *)
    echo "usage: docs-animations.sh [altimeter-climb|temperature-ramp]" >&2
    exit 2
    ;;
esac
