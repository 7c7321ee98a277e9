#!/usr/bin/env bash
# Draws docs/workbench.png, the README's picture of the workbench: the altimeter at 2500 m with a
# pressure setting of 1013.5 mb, its mouse regions drawn, the pointer over the gauge. The window is
# opened on a virtual X display of its own and taken from the screen with ImageMagick's import.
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
# The pointer over the gauge (centred in its view), so that the region under it is shown with its
# codes.
xdotool mousemove --window "$window" 350 330
sleep 0.8
import -window "$window" "png:$output.part"
mv "$output.part" "$output"
echo "workbench-screenshot: wrote $output"
