#!/usr/bin/env bash
# Draws the pictures of release/tools/README.md, the authors' guide, from the released tools at
# work: each run as an author runs it, from "C:\Gauge tools" in a fresh Wine prefix with its own
# virtual display (made as tests/release/tools_in_fresh_prefix.sh makes it), on modules in
# "C:\My gauges". Two settings only are made there, for the pictures to look as on Windows:
# "Courier New", the altimeter's readout typeface, is mapped to Liberation Mono, which has its
# metrics, and a console window is 120 columns by 30 rows, as Windows opens one.
# scripts/release.sh runs it after refreshing release/tools/.
#
#   preview.png     what gauge-preview.exe writes for a contact sheet of the altimeter
#   workbench.png   gauge-workbench.exe's window on the altimeter, its mouse areas drawn
#   module-report.png  a Command Prompt window after gauge-inspect.exe read a renamed module
#   panel.png       what gauge-panel.exe writes for the shipped panel, copied with its modules
set -euo pipefail
cd "$(dirname "$0")/.."
root="$(pwd)"
folder="$root/build/tools-pictures"
prefix="$folder/prefix"
out=release/tools

bash tests/release/tools_in_fresh_prefix.sh "$folder" set-up >/dev/null
trap 'bash tests/release/tools_in_fresh_prefix.sh "$folder" take-down' EXIT
display="$(cat "$folder/display")"
tools="$prefix/drive_c/Gauge tools"
in_prefix() {
  (cd "$tools" && env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="${HOME:-$folder}" DISPLAY="$display" \
     WINEPREFIX="$prefix" WINEDEBUG=-all "$@")
}
in_prefix wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ \
  /d 'Liberation Mono' /f >/dev/null 2>&1
# Rows in the high word, columns in the low one.
in_prefix wine reg add 'HKCU\Console' /v WindowSize /t REG_DWORD /d 0x001e0078 /f >/dev/null 2>&1
in_prefix wine reg add 'HKCU\Console' /v ScreenBufferSize /t REG_DWORD /d 0x23290078 /f >/dev/null 2>&1

# The X window whose name matches $1, once it is there.
window_named() {
  local window=""
  for _ in $(seq 1 100); do
    window="$(DISPLAY="$display" xdotool search --name "$1" 2>/dev/null | head -n 1 || true)"
    [ -n "$window" ] && break
    sleep 0.2
  done
  [ -n "$window" ] || { echo "tools-pictures: no window named '$1' appeared" >&2; return 1; }
  echo "$window"
}
# The window's picture into $2, once two looks a second apart agree (Wine's console draws slowly).
take_window() {
  local window="$1" file="$2" last="" now
  for _ in $(seq 1 60); do
    sleep 1
    DISPLAY="$display" import -window "$window" "png:$file.part"
    now="$(compare -metric AE "$file.part" "${last:-$file.part}" null: 2>&1 || true)"
    [ -n "$last" ] && [ "$now" = 0 ] && break
    cp "$file.part" "$file.last"
    last="$file.last"
  done
  rm -f "$file.last"
  mv "$file.part" "$file"
}

# The preview: a contact sheet, written by the tool itself.
in_prefix wine 'C:\Gauge tools\gauge-preview.exe' 'C:\My gauges\my altimeter.gau' --set 335=2 \
  --frame "0 m" --set 74=0 --frame "2500 m" --set 74=2500 --frame "7300 m" --set 74=7300 \
  --title "my altimeter.gau, in metres" -o 'C:\My gauges\preview.png' </dev/null
cp "$prefix/drive_c/My gauges/preview.png" "$out/preview.png"

# The workbench's window.
in_prefix wine 'C:\Gauge tools\gauge-workbench.exe' 'C:\My gauges\my altimeter.gau' --set 335=2 \
  --set 74=2500 --set 342=16216 --mouse-areas </dev/null >/dev/null 2>&1 &
workbench=$!
window="$(window_named '^gauge-workbench')"
# The pointer over the gauge, so that the region under it is shown with its codes.
DISPLAY="$display" xdotool mousemove --window "$window" 172 201
take_window "$window" "$out/workbench.png"
kill "$workbench" 2>/dev/null || true

# The panel: the shipped one, copied with its modules as an author would lay out their own.
demo="$prefix/drive_c/My gauges/demo panel"
mkdir -p "$demo"
cp panels/demo/panel.cfg panels/demo/background.bmp "$demo/"
for module in tarvik morvel vsi starter; do cp "build/windows/modules/$module.gau" "$demo/"; done
in_prefix wine 'C:\Gauge tools\gauge-panel.exe' 'C:\My gauges\demo panel\panel.cfg' --set 335=2 --set 74=2500 \
  --set 342=16216 --set 144=11428.5714285714 --set 96=2.54 -o 'C:\My gauges\panel.png' </dev/null
cp "$prefix/drive_c/My gauges/panel.png" "$out/panel.png"

# The inspector in a Command Prompt, the command typed as an author types it.
(cd "$tools" && in_prefix wine start cmd </dev/null >/dev/null 2>&1)
window="$(window_named 'cmd\.exe')"
DISPLAY="$display" xdotool windowfocus "$window"
sleep 0.5
DISPLAY="$display" xdotool type --delay 15 'gauge-inspect.exe "C:\My gauges\my altimeter.gau"'
DISPLAY="$display" xdotool key Return
take_window "$window" "$out/module-report.png"
echo "tools-pictures: drew $out/preview.png, $out/workbench.png, $out/module-report.png, $out/panel.png"
