#!/usr/bin/env bash
# Refreshes release/, what a pilot downloads, and release/tools/, what a gauge author on Windows
# downloads: builds the two modules and the tools (tools/shipped-tools.txt) from these sources,
# copies them in, writes each folder's SHA256SUMS and the table of tools in release/tools/README.md,
# and redraws the pictures of both guides from the released files themselves. Run it after every
# change that changes a module's or a tool's bytes; the test command fails until it has been run
# (tests/release/check_release.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
mkdir -p release
modules=(tarvik.gau morvel.gau)
for module in "${modules[@]}"; do
  cp "build/windows/modules/$module" "release/.$module.partial"
  mv "release/.$module.partial" "release/$module"
done
(cd release && sha256sum "${modules[@]}" >.SHA256SUMS.partial && mv .SHA256SUMS.partial SHA256SUMS)

# The tools, as the list names them; a program the list no longer names goes.
source scripts/shipped-tools.sh
mkdir -p release/tools
mapfile -t tools < <(shipped_tool_files)
for tool in "${tools[@]}"; do
  cp "build/windows/bin/$tool" "release/tools/.$tool.partial"
  mv "release/tools/.$tool.partial" "release/tools/$tool"
done
for program in release/tools/*.exe; do
  [[ " ${tools[*]} " == *" $(basename "$program") "* ]] || rm -v "$program"
done
(cd release/tools && sha256sum "${tools[@]}" >.SHA256SUMS.partial && mv .SHA256SUMS.partial SHA256SUMS)
guide_with_tools_table release/tools/README.md >release/tools/.README.md.partial
mv release/tools/.README.md.partial release/tools/README.md

# The guide's pictures, drawn from the files in release/ (a path with a slash is taken as it is).
preview=scripts/gauge-preview
panel=(--panel 505860)

# Token 335 at 2 puts the altimeter in metres; 342 is the pressure setting in sixteenths of a
# millibar (16212 = 1013.25 mb).
bash "$preview" release/tarvik.gau --set 335=2 --set 342=16212 \
  --frame "2500 m, 1013 mb" --set 74=2500 \
  --frame "10000 ft = 3048 m" --set 335=0 --set 74=10000 \
  --frame "beyond the windows" --set 74=123456 --set 342=200000 \
  --frame "not a number" --set 74=nan --set 342=nan \
  --title "Altimeter (tarvik.gau)" "${panel[@]}" -o release/altimeter.png

# The temperature gauge shows 0.0525 degrees C per unit of token 144: degrees / 0.0525.
units() { awk -v c="$1" 'BEGIN { printf "%.10f", c / 0.0525 }'; }
bash "$preview" release/morvel.gau \
  --frame "0 °C" --set "144=$(units 0)" \
  --frame "600 °C" --set "144=$(units 600)" \
  --frame "1200 °C and above" --set "144=$(units 1200)" \
  --title "Temperature gauge (morvel.gau)" "${panel[@]}" -o release/temperature.png

# Where the needle's scale and the face's marks part: the true temperature in each caption, and
# the mark the needle points at.
bash "$preview" release/morvel.gau \
  --frame "300 °C points at 2" --set "144=$(units 300)" \
  --frame "600 °C points at 4½" --set "144=$(units 600)" \
  --frame "900 °C points at 7" --set "144=$(units 900)" \
  --frame "about 1140 °C points at 9" --set "144=$(units 1141.6)" \
  --title "The needle's scale against the face's marks" "${panel[@]}" -o release/temperature-scale.png

# The authors' guide's pictures, taken from the released tools at work.
bash scripts/tools-pictures.sh

echo "release: refreshed release/:"
cat release/SHA256SUMS
echo "release: refreshed release/tools/:"
cat release/tools/SHA256SUMS
