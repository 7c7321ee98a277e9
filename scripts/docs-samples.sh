#!/usr/bin/env bash
# docs-samples: the samples in the guides, written from what the tools print for this build: the
# inspector's report on the built modules (text and JSON), its error messages and warnings for the
# hand-made seeds of its fuzz corpus, the compiler's message for a record with a mistake, and the
# previewer's for a module that faults. A sample sits between two comment lines of its guide:
#
#   <!-- sample NAME: written by scripts/docs-samples.sh -->
#   ...
#   <!-- end of sample NAME -->
#
# and this script knows how to make each NAME. The test command checks every sample
# (docs.samples.*), so a figure in a guide cannot go stale unnoticed.
#
#   scripts/docs-samples.sh                    rewrites every sample from a fresh build
#   scripts/docs-samples.sh --check [GROUP]... changes nothing; says which samples differ from what
#                                              the tools print, and exits 1 if any does
#
# The groups are a sample name's first word: inspector (needs the native build and the modules),
# compiler (the cross compiler) and preview (Wine). Without a group, every sample. A sample whose
# tool is not built is skipped by --check with status 77; the rewrite builds first.
set -euo pipefail
cd "$(dirname "$0")/.."
shopt -u patsub_replacement 2>/dev/null || true

guides=(README.md docs/writing-a-gauge.md tools/module-reader/README.md)
inspect=build/native/tools/module-reader/gauge-inspect
modules=build/windows/modules
corpus=tools/module-reader/fuzz/corpus

check=0
groups=()
for argument in "$@"; do
  case "$argument" in
    --check) check=1 ;;
    inspector | compiler | preview) groups+=("$argument") ;;
    *)
      echo "usage: scripts/docs-samples.sh [--check [inspector|compiler|preview]...]" >&2
      exit 2
      ;;
  esac
done
[ ${#groups[@]} -gt 0 ] || groups=(inspector compiler preview)
wanted() { [[ " ${groups[*]} " == *" ${1%%-*} "* ]]; }

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# What a sample needs, missing: --check skips (77), the rewrite stops.
missing() {
  echo "docs-samples: $1 is not built; run scripts/build.sh first" >&2
  [ "$check" = 1 ] && exit 77
  exit 1
}
needs_inspector() {
  [ -x "$inspect" ] || missing "$inspect"
  local module
  for module in tarvik.gau morvel.gau; do [ -f "$modules/$module" ] || missing "$modules/$module"; done
}

# ---- the samples: each prints its lines, the comment lines around them left out ----------------

# The README's short form of the altimeter's report: the header line, the exports, the first
# fields of the gauge header, and the fields of the short hand a host uses. "..." marks where lines
# are left out, but for the hand's other fields.
sample_inspector-tarvik-excerpt() {
  needs_inspector
  echo '```'
  echo "\$ $inspect $modules/tarvik.gau"
  "$inspect" "$modules/tarvik.gau" | awk '
    function keep(line) { if (skipped) print "  ..."; skipped = 0; print line }
    NR == 1 { keep($0); next }
    /^exports / { exports = 1 }
    exports { keep($0); if (/^imports/) exports = 0; next }
    /^gauge 1: / { header = 5 }
    header > 0 { keep($0); header--; next }
    /element 4 \(in ElementList/ { hand = 1; keep($0); next }
    hand && /^ *$/ { hand = 0 }
    hand && $1 ~ /^\+(4|8|12|24|28|60|88)$/ { print; next }
    hand { next }
    { skipped = 1 }
    END { if (skipped) print "  ..." }'
  echo '```'
}

# The inspector README's full report on the altimeter, with the bodies of two elements that repeat
# the one before them cut.
sample_inspector-tarvik() {
  needs_inspector
  echo '```'
  "$inspect" "$modules/tarvik.gau" | awk '
    /element (3|5) \(in ElementList/ { print; match($0, /^ */); print substr($0, 1, RLENGTH) "  ... (every field, as for the element above)"; cut = 1; next }
    cut && /^ *$/ { cut = 0 }
    !cut { print }'
  echo '```'
}

# Part of the temperature gauge's JSON: its main needle (the needle placed through a point table),
# with two of its fields.
sample_inspector-morvel-json() {
  needs_inspector
  command -v jq >/dev/null || missing "jq (Debian package jq; scripts/setup.sh installs it)"
  local json="$scratch/morvel.json" needle
  "$inspect" "$modules/morvel.gau" --json >"$json"
  needle='.gauges[0].elements | map(select(.record.type == "NeedleElement" and .point_table != null))[0]'
  echo '```json'
  jq "$needle | .record.fields |= \"@FIELDS@\"" "$json" | while IFS= read -r line; do
    if [[ "$line" == *'"@FIELDS@"'* ]]; then
      echo "    \"fields\": [   ... all $(jq "$needle | .record.fields | length" "$json") fields; two of them:"
      jq "$needle | .record.fields | map(select(.name == \"source.token\" or .name == \"points\"))" "$json" |
        sed '1d;$d' | sed 's/^/    /'
      echo "    ]"
    else
      printf '%s\n' "$line"
    fi
  done
  echo '```'
}

# One row a seed: what is broken, the seed, and the message gauge-inspect stops with (after its
# "gauge-inspect: FILE: ").
inspector_errors=(
  "file cut inside a section|cut-in-data"
  "file cut inside the section table|cut-in-section-table"
  "count too large for its data|point-count-huge"
  "too many sections|section-count-huge"
  "element links loop|chain-loops-to-top"
  "element linked twice|element-in-two-lists"
  "list holds its own address|list-holds-itself"
  "address outside the image|top-elements-outside"
  "address between sections|gauge-name-between-sections"
  "record cut short by its section|header-cut-by-section"
  "list without its end|element-list-without-end"
  "resource directories loop|resource-directories-loop"
  "bad relocation table|relocation-block-huge"
)
# A table cell: a vertical bar escaped.
cell() { printf '`%s`' "${1//|/\\|}"; }
sample_inspector-errors() {
  [ -x "$inspect" ] || missing "$inspect"
  local row what seed message status
  echo "| broken how | seed | message |"
  echo "|---|---|---|"
  for row in "${inspector_errors[@]}"; do
    IFS='|' read -r what seed <<<"$row"
    status=0
    message="$(cd "$corpus" && "$OLDPWD/$inspect" "$seed.gau" 2>&1 >/dev/null)" || status=$?
    if [ "$status" != 1 ] || [ "$(wc -l <<<"$message")" != 1 ]; then
      echo "docs-samples: $corpus/$seed.gau: expected one error message and status 1, got status $status: $message" >&2
      exit 1
    fi
    echo "| $what | \`$seed.gau\` | $(cell "${message#"gauge-inspect: $seed.gau: "}") |"
  done
  echo
}

# One row a seed that reads with warnings: what a host would do wrong, the seed, and the words that
# pick its warning out of the others.
inspector_warnings=(
  "an element names a bitmap the resources lack|bitmap-missing|names bitmap"
  "a needle whose \`kind\` was left out|needle-kind-left-out|whose kind was left out"
  "a kind bigger than the record|kind-past-the-record|its kind says more bytes"
  "a mouse list without its end|mouse-list-without-end|reads on past its end"
  "regions left open|mouse-region-open|regions still open"
  "an export table naming another file|well-formed|the export table names"
  "a variable with a value at load|variable-with-value|in the file, not 0"
)
sample_inspector-warnings() {
  [ -x "$inspect" ] || missing "$inspect"
  local row what seed words warning
  echo "| what | seed | warning |"
  echo "|---|---|---|"
  for row in "${inspector_warnings[@]}"; do
    IFS='|' read -r what seed words <<<"$row"
    warning="$(cd "$corpus" && "$OLDPWD/$inspect" "$seed.gau" | sed -n '/^warnings:/,$p' | grep -F -m1 -- "$words" || true)"
    if [ -z "$warning" ]; then
      echo "docs-samples: $corpus/$seed.gau: no warning with \"$words\"" >&2
      exit 1
    fi
    echo "| $what | \`$seed.gau\` | $(cell "$(sed -E 's/^  file offset 0x[0-9a-f]+: //' <<<"$warning")") |"
  done
  echo
}

# The compiler's message for the example's needle without its callback: examples/vsi/records.cpp
# with `.value_fn = PointerValue` taken out, compiled as the module's records are, in a scratch copy
# of the tree that gives the same file names.
sample_compiler-needle-without-callback() {
  local compiler=i686-w64-mingw32-g++-posix tree="$scratch/tree" output
  command -v "$compiler" >/dev/null || missing "$compiler (scripts/setup.sh installs it)"
  mkdir -p "$tree/examples"
  cp -R examples/vsi "$tree/examples/"
  ln -s "$(pwd)/framework" "$tree/framework"
  sed -i 's/, \.value_fn = PointerValue,/,/' "$tree/examples/vsi/records.cpp"
  if grep -q 'value_fn' "$tree/examples/vsi/records.cpp"; then
    echo "docs-samples: examples/vsi/records.cpp no longer names its callback as '.value_fn = PointerValue,'" >&2
    exit 1
  fi
  output="$(cd "$tree" && LC_ALL=C "$compiler" -std=c++20 -ffreestanding -fno-exceptions -fno-rtti \
              -march=pentium -mfpmath=387 -iquote . -fsyntax-only examples/vsi/records.cpp 2>&1)" && {
    echo "docs-samples: examples/vsi/records.cpp compiles without its needle's callback" >&2
    exit 1
  }
  echo '```'
  grep -E '^(\./)?(examples/vsi/records\.cpp|framework/[a-z_]+\.h):[0-9]+:[0-9]+: +(in|error)' <<<"$output" | sed 's#^\./##'
  echo '```'
}

# The previewer's one line for a module whose needle callback reads through a null pointer (a
# fixture the Windows build makes).
sample_preview-fault() {
  local fixture=build/windows/bin/fault-fixtures/null_read.gau message status=0
  [ -f build/windows/bin/gauge-preview.exe ] || missing build/windows/bin/gauge-preview.exe
  [ -f "$fixture" ] || missing "$fixture"
  message="$(bash scripts/gauge-preview "$fixture" -o "$scratch/fault.png" 2>&1 >/dev/null)" || status=$?
  if [ "$status" != 1 ]; then
    echo "docs-samples: gauge-preview on $fixture: expected status 1, got $status: $message" >&2
    exit 1
  fi
  echo '```'
  # The prefix's own first-run chatter is not the previewer's; Wine's console ends lines with CR LF.
  grep '^gauge-preview: ' <<<"$message" | tr -d '\r'
  echo '```'
}

# ---- each guide, its samples made again ---------------------------------------------------------

if [ "$check" = 0 ]; then
  bash scripts/build.sh >/dev/null
fi

status=0
for guide in "${guides[@]}"; do
  made="$scratch/$(basename "$guide").made"
  : >"$made"
  name=""
  while IFS= read -r line || [ -n "$line" ]; do
    if [[ "$line" =~ ^([[:space:]]*)'<!-- sample '([a-z0-9-]+)': written by scripts/docs-samples.sh -->'$ ]]; then
      indent="${BASH_REMATCH[1]}" name="${BASH_REMATCH[2]}"
      if ! declare -F "sample_$name" >/dev/null; then
        echo "docs-samples: $guide: no sample is called $name" >&2
        exit 2
      fi
      printf '%s\n' "$line" >>"$made"
      old="$scratch/old"
      : >"$old"
      continue
    fi
    if [ -n "$name" ]; then
      if [[ "$line" =~ ^[[:space:]]*'<!-- end of sample '"$name"' -->'$ ]]; then
        if wanted "$name"; then
          "sample_$name" >"$scratch/new"
          sed "s/^./$indent&/" "$scratch/new" >>"$made"
        else
          cat "$old" >>"$made"
        fi
        printf '%s\n' "$line" >>"$made"
        name=""
      else
        printf '%s\n' "$line" >>"$old"
      fi
      continue
    fi
    printf '%s\n' "$line" >>"$made"
  done <"$guide"
  if [ -n "$name" ]; then
    echo "docs-samples: $guide: the sample $name has no end line" >&2
    exit 2
  fi
  if ! cmp -s "$guide" "$made"; then
    if [ "$check" = 1 ]; then
      echo "docs-samples: $guide: a sample is not what the tools print now (- the guide, + the tools):"
      diff -u "$guide" "$made" | tail -n +3 || true
      status=1
    else
      cp "$made" "$guide"
      echo "docs-samples: rewrote the samples of $guide"
    fi
  fi
done
if [ "$check" = 1 ] && [ "$status" = 0 ]; then
  echo "docs-samples: every sample (${groups[*]}) is what the tools print"
fi
if [ "$check" = 1 ] && [ "$status" != 0 ]; then
  echo "docs-samples: run scripts/docs-samples.sh to write them again, and commit the guides"
fi
exit "$status"
