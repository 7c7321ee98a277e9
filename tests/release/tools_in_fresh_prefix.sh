#!/usr/bin/env bash
# tools_in_fresh_prefix.sh FOLDER CASE: release/tools/ run as a Windows author runs it, in a fresh
# Wine prefix made in FOLDER, each tool compared with what the project's own commands give.
#
#   set-up       a fresh prefix with nothing in it but what Wine makes (no project path, no PATH
#                set up, none of the settings of the project's prefix: "Courier New" not mapped),
#                a virtual X display of its own, and on drive C: the folder "C:\Gauge tools" (a
#                copy of release/tools/) and "C:\My gauges" (the released modules, one renamed
#                "my altimeter.gau", a short scenario, a text file named notes.gau)
#   standalone   each tool needs no file beside it but Windows' own, its folder's SHA256SUMS holds,
#                and a console tool run by a script without arguments says how to run it at once
#   preview      the temperature gauge's picture and animation, byte for byte those of
#                scripts/gauge-preview for the same values; the altimeter drawn (its readouts are in
#                whatever typeface the prefix gives "Courier New", so not compared byte for byte)
#   inspect      the text and JSON reports byte for byte those of the Linux build for the same file,
#                and --extract's bitmaps the same pixels, palettised
#   bad_input    a missing file and a file that is not a module: the inspector's message that of
#                the Linux build, the preview's that of scripts/gauge-preview, the workbench's the
#                preview's problem in its window
#   double_click each tool started as Explorer starts it: a console tool shows its usage until a
#                key is pressed (and the inspector, with a file dropped on it, what it says of
#                the file); the workbench asks for a module, and ends when that is cancelled
#   panel        gauge-panel.exe on a panel of the author's own ("C:\My gauges\my panel\panel.cfg",
#                its modules found with --gauges): the picture byte for byte that of
#                scripts/gauge-panel for the same panel and values; without -o, the panel opened in
#                the workbench's window
#   workbench    the workbench double-clicked, a module picked in its Open dialog, and its window
#                showing the gauge pixel for pixel as gauge-preview draws it (the screen taken
#                with ImageMagick's import, kept as FOLDER/work/workbench.png)
#   take-down    the prefix's programs and display ended, the prefix removed (what the cases
#                drew stays in FOLDER/work until the next set-up)
#
# Making a Wine prefix takes some 16 s, so one is made once, untouched, as a template
# (build/wine-pristine) and each set-up copies it: the registry and every small file copied, the
# system folders' libraries, which no program writes, hard-linked.
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/scripts/shipped-tools.sh"
folder="$1"
case_name="$2"
prefix="$folder/prefix"
work="$folder/work"
template="$root/build/wine-pristine"
probe="$root/build/windows/bin/desktop_probe.exe"
linux_inspect="$root/build/native/tools/module-reader/gauge-inspect"
tools_dir='C:\Gauge tools'
gauges_dir='C:\My gauges'
pictures_dir='C:\My pictures'
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
ok() { echo "ok: $*"; }
finish() {
  if [ "$failures" -eq 0 ]; then echo "release.tools.$case_name: passed"; exit 0; fi
  echo "release.tools.$case_name: $failures check(s) failed"
  exit 1
}

# A Windows path on drive C of the prefix, as a Unix path.
unix_path() {
  local path="${1#C:\\}"
  echo "$prefix/drive_c/${path//\\//}"
}

# A command run in the prefix as a person runs it, from "C:\Gauge tools", with nothing of this
# shell's environment but what Wine itself needs.
in_prefix() {
  (cd "$(unix_path "$tools_dir")" &&
    env -i PATH=/usr/local/bin:/usr/bin:/bin HOME="${HOME:-$folder}" DISPLAY="$(cat "$folder/display" 2>/dev/null)" \
      WINEPREFIX="$prefix" WINEDEBUG=-all "$@")
}
# desktop_probe (desktop_probe.cpp) on the prefix's desktop; its lines without the carriage
# returns of a Windows program's text output.
probe() {
  in_prefix timeout 90 wine "$probe" "$@" </dev/null 2>&1 | tr -d '\r'
}
# One of the tools, by its file name, with Windows arguments; standard input from nowhere. One that
# does not end within a minute is stopped (status 124).
tool() {
  local program="$1"
  shift
  in_prefix timeout 60 wine "$tools_dir\\$program" "$@" </dev/null
}

take_down() {
  if [ -d "$prefix" ]; then
    env -i PATH=/usr/bin:/bin HOME="${HOME:-$folder}" WINEPREFIX="$prefix" wineserver -k 2>/dev/null
  fi
  if [ -f "$folder/xvfb.pid" ]; then kill "$(cat "$folder/xvfb.pid")" 2>/dev/null; fi
  rm -rf "$prefix" "$folder/xvfb.pid" "$folder/display"
}

make_template() {
  [ -f "$template/.pristine" ] && return 0
  echo "set-up: making the template prefix $template (once)"
  rm -rf "$template"
  mkdir -p "$template"
  # As the project's prefix is made, and nothing more: no font mapped, no setting changed. The two
  # libraries Wine would offer to download are refused.
  env -i PATH=/usr/bin:/bin HOME="${HOME:-$folder}" WINEPREFIX="$template" WINEARCH=win64 WINEDEBUG=-all \
    WINEDLLOVERRIDES="mscoree,mshtml=" wineboot --init >/dev/null 2>&1
  env -i PATH=/usr/bin:/bin HOME="${HOME:-$folder}" WINEPREFIX="$template" wineserver -w
  touch "$template/.pristine"
}

set_up() {
  take_down
  rm -rf "$work"
  mkdir -p "$folder" "$work"
  if [ ! -f "$probe" ] || [ ! -x "$linux_inspect" ]; then
    echo "set-up: build first (scripts/build.sh): $probe and $linux_inspect are needed"
    exit 1
  fi
  for file in $(shipped_tool_files) README.md SHA256SUMS; do
    if [ ! -f "$root/release/tools/$file" ]; then
      echo "set-up: release/tools/$file is missing: run 'bash scripts/release.sh'"
      exit 1
    fi
  done
  make_template || exit 1

  # The copy: every small file copied, the system folders' libraries hard-linked.
  local big=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs) dir
  mkdir -p "$prefix"
  tar -C "$template" --exclude=./.pristine "${big[@]/#/--exclude=./}" -cf - . | tar -C "$prefix" -xf - ||
    { echo "set-up: cannot copy the template prefix"; exit 1; }
  for dir in "${big[@]}"; do cp -al "$template/$dir" "$prefix/$dir" || exit 1; done

  # What the author unpacks, and their own files.
  mkdir -p "$(unix_path "$tools_dir")" "$(unix_path "$gauges_dir")" "$(unix_path "$pictures_dir")"
  cp "$root"/release/tools/* "$(unix_path "$tools_dir")/"
  cp "$root/release/morvel.gau" "$(unix_path "$gauges_dir")/morvel.gau"
  cp "$root/release/tarvik.gau" "$(unix_path "$gauges_dir")/my altimeter.gau"
  # A short scenario: the animation's nine frames take the same path as any longer one's.
  printf '# 0 to 1200 degrees C in two seconds\n0 144=0\n2 144=22857.14\n' >"$(unix_path "$gauges_dir")/heating up.txt"
  cp "$root/release/README.md" "$(unix_path "$gauges_dir")/notes.gau"
  # A panel of the author's own, on the shipped panel's background: two gauges without readouts
  # (so that no typeface of the prefix's comes into it), one scaled, its modules in "C:\My gauges".
  mkdir -p "$(unix_path "$gauges_dir\\my panel")"
  cp "$root/panels/demo/background.bmp" "$(unix_path "$gauges_dir\\my panel")/"
  cp "$root/build/windows/modules/starter.gau" "$(unix_path "$gauges_dir")/starter.gau"
  printf '[Window00]\r\nfile=background.bmp\r\ngauge00=morvel!morvel, 336, 2, 400\r\ngauge01=starter!Starter, 1090, 100\r\n' \
    >"$(unix_path "$gauges_dir\\my panel")/panel.cfg"

  # A virtual display of its own, so that these windows and the other window tests' never meet.
  local display_pipe="$folder/display.pipe"
  mkfifo "$display_pipe"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_pipe" >/dev/null 2>&1 &
  echo $! >"$folder/xvfb.pid"
  local number
  read -r number <"$display_pipe"
  rm -f "$display_pipe"
  echo ":$number" >"$folder/display"

  # The prefix's session held open for all the cases, and booted with its handles on /dev/null
  # (scripts/wine-session.sh says why), on the new display.
  env -i PATH=/usr/bin:/bin HOME="${HOME:-$folder}" WINEPREFIX="$prefix" wineserver -p </dev/null >/dev/null 2>&1
  in_prefix wine "$root/build/windows/bin/start_session.exe" </dev/null >/dev/null 2>&1
  echo "set-up: a fresh prefix in $prefix on display :$number, with $tools_dir and $gauges_dir:"
  ls -l "$(unix_path "$tools_dir")" "$(unix_path "$gauges_dir")" | sed 's/^/  /'
}

# ---- the cases ---------------------------------------------------------------------------------

standalone() {
  local file imports dll system32 status output
  system32="$prefix/drive_c/windows/syswow64"
  for file in $(shipped_tool_files); do
    imports="$(i686-w64-mingw32-objdump -p "$(unix_path "$tools_dir")/$file" | awk '/DLL Name:/ { print $3 }')"
    local missing=""
    for dll in $imports; do
      [ -n "$(find "$system32" -maxdepth 1 -iname "$dll" -print -quit)" ] || missing+=" $dll"
    done
    if [ -n "$missing" ]; then fail "$file needs libraries Windows does not have:$missing"
    else ok "$file imports only Windows' own libraries: $(echo $imports)"; fi
  done
  local beside
  beside="$(cd "$(unix_path "$tools_dir")" && ls | grep -iv '\.exe$\|\.png$\|^README\.md$\|^SHA256SUMS$')"
  [ -z "$beside" ] && ok "nothing but the tools, the guide and its pictures in $tools_dir" ||
    fail "more files in $tools_dir than the tools and the guide: $beside"
  if (cd "$(unix_path "$tools_dir")" && sha256sum --quiet -c SHA256SUMS); then ok "SHA256SUMS holds in $tools_dir"
  else fail "SHA256SUMS does not hold in $tools_dir"; fi

  # Run by a script, without arguments: it says how to run it and ends at once, holding nothing.
  for file in $(shipped_tool_files); do
    [ "$(shipped_tool_kind "$file")" = console ] || continue
    output="$(tool "$file" 2>&1)"
    status=$?
    if [ "$status" -eq 2 ] && grep -q "usage: ${file%.exe}\|--help shows the usage" <<<"$output"; then
      ok "$file without arguments from a script: status 2, '$(head -n 1 <<<"$output")'"
    else
      fail "$file without arguments from a script: status $status, said: $output"
    fi
    output="$(tool "$file" --help 2>&1)"
    status=$?
    if [ "$status" -eq 0 ] && grep -q "^usage: ${file%.exe}" <<<"$output"; then ok "$file --help: its usage"
    else fail "$file --help: status $status, said: $output"; fi
  done
}

preview() {
  local scratch="$work/preview"
  mkdir -p "$scratch"
  local celsius600=144=11428.57
  # The same values through the project's command (its own prefix, "Courier New" mapped there).
  bash "$root/scripts/gauge-preview" "$root/release/morvel.gau" --set "$celsius600" -o "$scratch/600.png" >/dev/null &&
    bash "$root/scripts/gauge-preview" "$root/release/morvel.gau" --scenario "$(unix_path "$gauges_dir\\heating up.txt")" \
      --fps 4 -o "$scratch/heating.png" >/dev/null ||
    { fail "scripts/gauge-preview did not draw the pictures to compare with"; return; }

  local output
  output="$(tool gauge-preview.exe "$gauges_dir\\morvel.gau" --set "$celsius600" -o "$pictures_dir\\600 degrees.png" 2>&1)" ||
    fail "gauge-preview.exe on morvel.gau: $output"
  echo "  $output"
  if cmp -s "$scratch/600.png" "$(unix_path "$pictures_dir\\600 degrees.png")"; then
    ok "the temperature gauge at 600 °C is byte for byte the picture scripts/gauge-preview writes"
  else fail "the temperature gauge at 600 °C differs from scripts/gauge-preview's picture"; fi

  output="$(tool gauge-preview.exe "$gauges_dir\\morvel.gau" --scenario "$gauges_dir\\heating up.txt" --fps 4 \
              -o "$pictures_dir\\heating up.png" 2>&1)" || fail "gauge-preview.exe --scenario: $output"
  echo "  $output"
  if cmp -s "$scratch/heating.png" "$(unix_path "$pictures_dir\\heating up.png")"; then
    ok "the animation of 'heating up.txt' is byte for byte the one scripts/gauge-preview writes"
  else fail "the animation of 'heating up.txt' differs from scripts/gauge-preview's"; fi

  output="$(tool gauge-preview.exe "$gauges_dir\\my altimeter.gau" --set 335=2 --set 74=2500 \
              -o "$pictures_dir\\altimeter.png" 2>&1)"
  local status=$? size
  size="$(identify -format '%wx%h' "$(unix_path "$pictures_dir\\altimeter.png")" 2>/dev/null)"
  if [ "$status" -eq 0 ] && [ "$size" = 308x308 ]; then
    ok "the altimeter drawn at 2500 m: $output"
    cp "$(unix_path "$pictures_dir\\altimeter.png")" "$work/altimeter-in-fresh-prefix.png"
  else fail "the altimeter was not drawn (status $status, size '$size'): $output"; fi
}

inspect() {
  local scratch="$work/inspect" module status
  mkdir -p "$scratch/linux"
  cp "$root/release/morvel.gau" "$scratch/linux/morvel.gau"
  cp "$root/release/tarvik.gau" "$scratch/linux/my altimeter.gau"
  for module in "morvel.gau" "my altimeter.gau"; do
    "$linux_inspect" "$scratch/linux/$module" >"$scratch/linux-text" 2>&1
    "$linux_inspect" --json "$scratch/linux/$module" >"$scratch/linux-json" 2>&1
    tool gauge-inspect.exe "$gauges_dir\\$module" >"$scratch/windows-text" 2>&1 ||
      fail "gauge-inspect.exe $module: status $?"
    tool gauge-inspect.exe --json "$gauges_dir\\$module" >"$scratch/windows-json" 2>&1 ||
      fail "gauge-inspect.exe --json $module: status $?"
    if cmp -s "$scratch/linux-text" "$scratch/windows-text"; then
      ok "$module: the text report is byte for byte the Linux build's ($(wc -l <"$scratch/linux-text") lines: $(head -n 1 "$scratch/linux-text"))"
    else fail "$module: the text report differs from the Linux build's:"; diff "$scratch/linux-text" "$scratch/windows-text" | head -n 20; fi
    if cmp -s "$scratch/linux-json" "$scratch/windows-json"; then
      ok "$module: the JSON report is byte for byte the Linux build's ($(wc -c <"$scratch/linux-json") bytes)"
    else fail "$module: the JSON report differs from the Linux build's"; diff "$scratch/linux-json" "$scratch/windows-json" | head -n 20; fi
  done
  grep -A3 '^warnings:' "$scratch/linux-text" | sed 's/^/  /'

  # --extract: the same files, the same pixels, palettised.
  "$linux_inspect" --extract "$scratch/linux-bitmaps" "$scratch/linux/my altimeter.gau" >/dev/null 2>"$scratch/linux-said"
  tool gauge-inspect.exe --extract "$pictures_dir\\bitmaps of my altimeter" "$gauges_dir\\my altimeter.gau" \
    >/dev/null 2>"$scratch/windows-said" || fail "gauge-inspect.exe --extract: status $?"
  local windows_bitmaps linux_named windows_named bitmap name
  windows_bitmaps="$(unix_path "$pictures_dir\\bitmaps of my altimeter")"
  linux_named="$(sed "s|$scratch/linux-bitmaps/||" "$scratch/linux-said")"
  windows_named="$(sed 's|C:\\My pictures\\bitmaps of my altimeter\\||' "$scratch/windows-said")"
  [ "$linux_named" = "$windows_named" ] && ok "--extract says what it wrote as the Linux build does: $(echo $windows_named)" ||
    fail "--extract said '$windows_named', the Linux build '$linux_named'"
  for bitmap in "$scratch"/linux-bitmaps/*.png; do
    name="$(basename "$bitmap")"
    if [ ! -f "$windows_bitmaps/$name" ]; then fail "--extract wrote no $name"; continue; fi
    local differing type
    differing="$(compare -metric AE "$bitmap" "$windows_bitmaps/$name" null: 2>&1)"
    # The PNG's colour type, byte 25 of the file: 3 is palettised.
    type="$(od -An -tu1 -j25 -N1 "$windows_bitmaps/$name" | tr -d ' ')"
    if [ "$differing" = 0 ] && [ "$type" = 3 ]; then
      ok "--extract's $name: the Linux build's pixels, palettised ($(identify -format '%wx%h, %k colours' "$windows_bitmaps/$name"))"
    else fail "--extract's $name: $differing pixels differ from the Linux build's, PNG colour type $type"; fi
  done
}

bad_input() {
  local scratch="$work/bad" case path unix linux_path linux_said windows_said status_linux status_windows
  mkdir -p "$scratch"
  cp "$root/release/README.md" "$scratch/notes.gau"
  # Each case: the Windows path in the prefix, and the file the Linux side is given.
  for case in missing notes; do
    if [ "$case" = missing ]; then path="$gauges_dir\\missing.gau"; linux_path="$scratch/missing.gau"
    else path="$gauges_dir\\notes.gau"; linux_path="$scratch/notes.gau"; fi

    linux_said="$("$linux_inspect" "$linux_path" 2>&1)"; status_linux=$?
    windows_said="$(tool gauge-inspect.exe "$path" 2>&1)"; status_windows=$?
    if [ "${linux_said//"$linux_path"/PATH}" = "${windows_said//"$path"/PATH}" ] && [ "$status_linux" = "$status_windows" ]; then
      ok "gauge-inspect.exe on $case: '$windows_said', status $status_windows, as on Linux"
    else fail "gauge-inspect.exe on $case: '$windows_said' (status $status_windows); on Linux '$linux_said' (status $status_linux)"; fi

    # (Both are Windows programs: their lines end in a carriage return and a line feed.)
    linux_said="$(bash "$root/scripts/gauge-preview" "$linux_path" -o "$scratch/never.png" 2>&1 | tr -d '\r')"
    status_linux=$?
    windows_said="$(tool gauge-preview.exe "$path" -o "$pictures_dir\\never.png" 2>&1 | tr -d '\r')"
    status_windows=$?
    if [ "${linux_said//"$linux_path"/PATH}" = "${windows_said//"$path"/PATH}" ] && [ "$status_linux" = "$status_windows" ] &&
       [ ! -e "$(unix_path "$pictures_dir\\never.png")" ]; then
      ok "gauge-preview.exe on $case: '$windows_said', status $status_windows, as scripts/gauge-preview says, nothing written"
    else fail "gauge-preview.exe on $case: '$windows_said' (status $status_windows); scripts/gauge-preview '$linux_said' (status $status_linux)"; fi

    # The workbench says the preview's problem in its window, and waits for a build that works.
    local problem="${windows_said#gauge-preview: }" shown
    shown="$(probe window-message "$tools_dir\\gauge-workbench.exe" "$path")"
    if grep -qF "cannot be used: $problem" <<<"$shown" && grep -q '^state: waiting for a build' <<<"$shown"; then
      ok "gauge-workbench.exe on $case: '$(grep '^message: ' <<<"$shown" | head -n 1 | cut -c10-)'"
    else fail "gauge-workbench.exe on $case showed, not the problem '$problem':"; echo "$shown"; fi
  done
}

double_click() {
  local file shown
  for file in $(shipped_tool_files); do
    if [ "$(shipped_tool_kind "$file")" = console ]; then
      shown="$(probe double-click "$tools_dir\\$file")"
      if grep -q '^still open after asking for a key: yes' <<<"$shown" && grep -q "^screen: usage: ${file%.exe}" <<<"$shown" &&
         grep -q '^screen: Press any key to close this window.' <<<"$shown" && grep -q '^closed by a key: yes' <<<"$shown"; then
        ok "$file double-clicked: its usage shown until a key was pressed"
      else fail "$file double-clicked:"; fi
      sed 's/^/  /' <<<"$shown"
      # A file dropped on it is its argument; the window stays open on what it said. (The guide
      # tells authors to drop a module on the inspector.)
      [ "$file" = gauge-inspect.exe ] || continue
      local dropped="$gauges_dir\\notes.gau"
      shown="$(probe double-click "$tools_dir\\$file" "$dropped")"
      if grep -q "^screen: ${file%.exe}: " <<<"$shown" &&
         grep -q '^still open after asking for a key: yes' <<<"$shown" && grep -q '^closed by a key: yes' <<<"$shown"; then
        ok "$file with notes.gau dropped on it: '$(grep -m1 "^screen: ${file%.exe}: " <<<"$shown" | cut -c9-)' shown until a key was pressed"
      else fail "$file with notes.gau dropped on it:"; fi
      sed 's/^/  /' <<<"$shown"
    else
      shown="$(probe pick-module "$tools_dir\\$file" --cancel)"
      if grep -q '^dialog: Open a gauge module' <<<"$shown" && grep -q '^window after Cancel: none' <<<"$shown" &&
         grep -q '^status: 0' <<<"$shown"; then
        ok "$file double-clicked: an Open dialog; Cancel ends it with no window"
      else fail "$file double-clicked, then Cancel:"; fi
      sed 's/^/  /' <<<"$shown"
    fi
  done
}

panel() {
  local scratch="$work/panel" panel_dir
  panel_dir="$(unix_path "$gauges_dir\\my panel")"
  mkdir -p "$scratch"
  # The same panel through the project's command: its file and background, the modules beside it.
  cp "$panel_dir/panel.cfg" "$panel_dir/background.bmp" "$(unix_path "$gauges_dir")/morvel.gau" \
    "$(unix_path "$gauges_dir")/starter.gau" "$scratch/"
  bash "$root/scripts/gauge-panel" "$scratch/panel.cfg" --set 144=11428.57 --set 74=4500 -o "$scratch/panel.png" >/dev/null ||
    { fail "scripts/gauge-panel did not draw the picture to compare with"; return; }
  local output
  output="$(tool gauge-panel.exe "$gauges_dir\\my panel\\panel.cfg" --gauges "$gauges_dir" --set 144=11428.57 \
              --set 74=4500 -o "$pictures_dir\\my panel.png" 2>&1)" || fail "gauge-panel.exe: $output"
  echo "  $output"
  if cmp -s "$scratch/panel.png" "$(unix_path "$pictures_dir\\my panel.png")"; then
    ok "the panel is byte for byte the picture scripts/gauge-panel writes"
  else fail "the panel differs from scripts/gauge-panel's picture"; fi

  # Without -o: the panel live, in the workbench's window, started from the tool's own folder.
  in_prefix timeout 60 wine "$tools_dir\\gauge-panel.exe" "$gauges_dir\\my panel\\panel.cfg" --gauges "$gauges_dir" \
    </dev/null >/dev/null 2>&1 &
  local live=$! window="" title=""
  # The window is named for the panel once the panel has loaded.
  for _ in $(seq 1 150); do
    window="$(DISPLAY="$(cat "$folder/display")" xdotool search --name '^gauge-workbench' 2>/dev/null | head -n 1)"
    [ -n "$window" ] && title="$(DISPLAY="$(cat "$folder/display")" xdotool getwindowname "$window" 2>/dev/null)"
    [[ "$title" == "gauge-workbench — panel.cfg"* ]] && break
    sleep 0.2
  done
  if [[ "$title" == "gauge-workbench — panel.cfg"* ]]; then ok "gauge-panel.exe without -o opened the panel: '$title'"
  else fail "gauge-panel.exe without -o opened no workbench window on the panel (title '$title')"; fi
  # Closed as Windows closes a program: gauge-panel.exe ends with the workbench it started.
  in_prefix wine taskkill /IM gauge-workbench.exe >/dev/null 2>&1
  wait "$live" 2>/dev/null
}

workbench() {
  local expected="$work/workbench-expected.png" shown
  # The gauge at the host's starting values on the workbench's panel colour, as gauge-preview
  # draws it.
  bash "$root/scripts/gauge-preview" "$root/release/morvel.gau" --panel 505860 -o "$expected" >/dev/null ||
    { fail "scripts/gauge-preview did not draw the picture to compare with"; return; }
  cp "$expected" "$(unix_path "$pictures_dir\\expected.png")"
  shown="$(probe pick-module "$tools_dir\\gauge-workbench.exe" "$gauges_dir\\morvel.gau" \
             "$pictures_dir\\expected.png" "$pictures_dir\\workbench.png")"
  local status=$?
  sed 's/^/  /' <<<"$shown"
  cp "$(unix_path "$pictures_dir\\workbench.png")" "$work/workbench.png" 2>/dev/null
  if [ "$status" -eq 0 ] && grep -q '^title: gauge-workbench — morvel.gau (morvel)' <<<"$shown" &&
     grep -q '^state: running' <<<"$shown" && grep -qx 'message: ' <<<"$shown" &&
     grep -q '^gauge on the screen: the expected picture, pixel for pixel' <<<"$shown"; then
    ok "gauge-workbench.exe opened C:\\My gauges\\morvel.gau from its Open dialog and shows the gauge as gauge-preview draws it (the screen: $work/workbench.png)"
  else fail "gauge-workbench.exe did not open morvel.gau as it should"; fi
}

case "$case_name" in
  set-up) set_up; exit 0 ;;
  take-down) take_down; exit 0 ;;
  standalone|preview|inspect|bad_input|double_click|panel|workbench)
    if [ ! -f "$folder/display" ]; then echo "no fresh prefix in $folder: the release.tools.prefix test sets it up"; exit 1; fi
    "$case_name"
    finish ;;
  *) echo "usage: tools_in_fresh_prefix.sh FOLDER set-up|standalone|preview|inspect|bad_input|double_click|panel|workbench|take-down" >&2
     exit 2 ;;
esac
