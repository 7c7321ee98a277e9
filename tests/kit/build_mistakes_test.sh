#!/usr/bin/env bash
# The mistakes the record builders stop at build time: each row is one gauge's records with one
# mistake, compiled as a module is compiled; it must fail, and the compiler's message must give the
# reason. The same records without the mistake must compile, so that each failure is the mistake's.
# Usage: build_mistakes_test.sh SOURCE_ROOT SCRATCH_DIR COMPILER [FLAGS...]
set -uo pipefail
# A row's "&" is C++, not the matched text of a replacement.
shopt -u patsub_replacement 2>/dev/null || true
source_root="$1"
scratch="$2"
compiler="$3"
shift 3
flags=("$@")

rm -rf "$scratch"
mkdir -p "$scratch"

# A small gauge: a face, a readout, a needle and a mouse list. @FACE@, @READOUT@, @NEEDLE@, @MOUSE@
# and @NAME@ are each row's to replace.
template='#include "framework/gauge_routines.h"
extern "C" {
extern GaugeHeader Header;
extern StaticImageElement Face;
extern StringElement Readout;
extern NeedleElement Pointer;
extern MouseList<3> Areas;
double HOST_CALL PointerValue(HostVariable*) { return 0; }
double HOST_CALL ReadoutText(uint32_t) { return 0; }
}
using Routines = GaugeRoutines<Header, Face, Areas>;
extern "C" {
constinit GaugeHeader Header = GaugeHeaderOf<Routines>(@NAME@, &ListOf<Face>, 100);
constinit LinkageRecord Linkage = LinkageOf(Header);
constinit StaticImageElement Face = StaticImage(Header, {@FACE@});
constinit StringElement Readout = String(Header, {@READOUT@});
constinit NeedleElement Pointer = Needle(Header, {@NEEDLE@});
constinit MouseList<3> Areas = MouseListOf(@MOUSE@);
}'
good_name='"Test gauge"'
good_face='.bitmap = 4096, .next = &ListOf<Readout>, .draw_flags = 7'
good_readout='.position = {10, 10}, .next = &ListOf<Pointer>, .text_fn = ReadoutText, .box = {60, 20}, .fore_color = 0x00FFFFFF, .back_color = 0x00101010, .font_face = "Courier New", .char_count = 5'
good_needle='.bitmap = 8192, .position = {100, 100}, .pivot = {10, 5}, .next = nullptr, .draw_flags = 7, .token = 74, .value_fn = PointerValue'
good_mouse='Region(0, 0, 0, 0, 0), EndOfRegion(), EndOfList()'

# Each row: what is wrong | part | the part with the mistake | what the compiler must say (the
# compiler quotes the reason with its apostrophes escaped, so the rows leave those out).
rows=(
  "nothing|NEEDLE|$good_needle|"
  "a needle without its callback|NEEDLE|.bitmap = 8192, .position = {100, 100}, .token = 74|a needle needs its value callback (.value_fn)"
  "a needle without its bitmap|NEEDLE|.position = {100, 100}, .token = 74, .value_fn = PointerValue|a needle shows a bitmap: give its resource number, 1 to 65535"
  "a bitmap number no resource has|NEEDLE|.bitmap = 70000, .token = 74, .value_fn = PointerValue|a needle shows a bitmap: give its resource number, 1 to 65535"
  "a needle without a token|NEEDLE|.bitmap = 8192, .value_fn = PointerValue|names a host variable: give its token (.token)"
  "draw flags beyond bit 2|NEEDLE|.bitmap = 8192, .draw_flags = 8, .token = 74, .value_fn = PointerValue|draw_flags holds bits the host does not read"
  "a static image without its bitmap|FACE|.next = &ListOf<Readout>|a static image shows a bitmap"
  "a string without its callback|READOUT|.position = {10, 10}, .box = {60, 20}, .font_face = \"Courier New\", .char_count = 5|a string needs its text callback (.text_fn)"
  "a colour with its top byte set|READOUT|.text_fn = ReadoutText, .box = {60, 20}, .fore_color = 0xFF000000, .font_face = \"Courier New\", .char_count = 5|a colour is 0x00BBGGRR: its top byte must be zero"
  "a readout without its width|READOUT|.text_fn = ReadoutText, .box = {60, 20}, .font_face = \"Courier New\"|field width: at least 1"
  "a string without a box|READOUT|.text_fn = ReadoutText, .font_face = \"Courier New\", .char_count = 5|box needs a width and a height"
  "a font name longer than its field|READOUT|.text_fn = ReadoutText, .box = {60, 20}, .font_face = \"A font name of thirty-two letters\", .char_count = 5|initializer-string for"
  "a mouse list without its end|MOUSE|Region(0, 0, 0, 0, 0), EndOfRegion(), EndOfRegion()|EndOfRegion() closes no open region"
  "a mouse list whose end is not last|MOUSE|Region(0, 0, 0, 0, 0), EndOfList(), EndOfRegion()|EndOfList() must be the last record of a mouse list"
  "a region left open|MOUSE|Region(0, 0, 0, 0, 0), Region(0, 0, 10, 10, 0), EndOfList()|a region is still open at EndOfList()"
  "a gauge name beyond ASCII|NAME|\"Température\"|the gauge name is printable ASCII"
  "an empty gauge name|NAME|\"\"|the gauge name is printable ASCII"
)

failures=0
n=0
for row in "${rows[@]}"; do
  IFS='|' read -r what part value expected <<<"$row"
  n=$((n + 1))
  source="$template"
  for name in NAME FACE READOUT NEEDLE MOUSE; do
    good_var="good_${name,,}"
    replacement="${!good_var}"
    [ "$name" = "$part" ] && replacement="$value"
    source="${source//@$name@/$replacement}"
  done
  file="$scratch/mistake_$n.cpp"
  printf '%s\n' "$source" >"$file"
  output="$("$compiler" "${flags[@]}" -std=c++20 -I"$source_root" -fsyntax-only "$file" 2>&1)"
  status=$?
  if [ -z "$expected" ]; then
    [ "$status" -eq 0 ] || { echo "FAILED: the records without a mistake do not compile:"; echo "$output"; failures=$((failures + 1)); }
    continue
  fi
  if [ "$status" -eq 0 ]; then
    echo "FAILED: $what: compiles ($file)"
    failures=$((failures + 1))
  elif [[ "$output" != *"$expected"* ]]; then
    echo "FAILED: $what: expected the compiler to say \"$expected\", it said:"
    echo "$output" | head -20
    failures=$((failures + 1))
  fi
done
if [ "$failures" -ne 0 ]; then
  echo "$failures of ${#rows[@]} rows failed"
  exit 1
fi
echo "build mistakes: ${#rows[@]} rows, each mistake stopped with its reason"
