#!/usr/bin/env bash
# Draws docs/workbench.png, the README's picture of the workbench: the altimeter at 2500 m with a
# pressure setting of 1013.5 mb, its mouse regions drawn, and below it the region the pointer is
# over (the pointer itself is not in the picture: import does not take it). The window is opened on
# a virtual X display of its own and taken from the screen with ImageMagick's import.
# Needs the Windows build (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" != "--on-display" ]; then
  exec bash scripts/with-xvfb.sh --screen 1400x1000 bash "$0" --on-display
fi

output=docs/workbench.png
bash scripts/gauge-workbench tarvik.gau --set 335=2 --set 74=2500 --set 342=16216 --mouse-areas \
  >/dev/null 2>&1 &
workbench=$!
trap 'kill "$workbench" 2>/dev/null || true; wait "$workbench" 2>/dev/null || true' EXIT

# The window, once it is there and has drawn.
window=""
for _ in $(seq 1 100); do
  window="$(xdotool search --name '^gauge-workbench' 2>/dev/null | head -n 1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
if [ -z "$window" ]; then
  echo "workbench-screenshot: the workbench window did not appear" >&2
  exit 1
fi
sleep 1.5
# The pointer over the middle of the gauge, so that the region under it is shown with its codes:
# the view sits 8 pixels in from the window's left edge, below the toolbar, and holds the
# 308-pixel face at zoom 1 with an edge of 2 and a margin of 8 around it.
xdotool mousemove --window "$window" 172 201
sleep 0.8
import -window "$window" "png:$output.part"
mv "$output.part" "$output"
echo "workbench-screenshot: wrote $output"
