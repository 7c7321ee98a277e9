#!/usr/bin/env bash
# The host's CPUs are Pentiums: no CMOV or FCMOV, no FCOMI/FUCOMI, no MMX, SSE or later. This scan
# disassembles the code of each module given and fails on any instruction or register that came
# after the Pentium. The modules' code section also holds their read-only constants and export
# table, which are no instructions: the link map written beside each module says where each object's
# code went, and only those ranges are disassembled, each from its start. The scan first proves
# itself on a snippet that uses some of the instructions.
# Usage: pentium_instructions.sh OBJDUMP MODULE MAP [MODULE MAP...]
set -uo pipefail
objdump="$1"
shift

# Mnemonics (AT&T syntax, any suffix) and registers the Pentium does not have.
after_pentium='^[[:space:]]*[0-9a-f]+:[[:space:]]([0-9a-f]{2} )+[[:space:]]*(cmov|fcmov|fcomi|fucomi|emms|femms|prefetch|movnt|[lsm]fence|clflush|sysenter|sysexit)|%[xy]?mm[0-9]'

# code_ranges MODULE MAP: "start stop" addresses of the code the map places in the module, one line
# each: the input sections named .text, .text$... or .text.... (.text.unlikely holds the rarely
# taken paths), at the module's preferred base.
code_ranges() {
  local base line address size input
  base="$("$objdump" -p "$1" | awk '$1 == "ImageBase" { print $2 }')"
  [ -n "$base" ] || return 2
  # lld's map: address, size and alignment, then an output section at column 24, an input section
  # at column 32 or a symbol at column 40.
  while IFS= read -r line; do
    [[ "${line:24:8}" =~ ^\ +$ && "${line:32:1}" != " " ]] || continue
    read -r address size _ input <<<"$line"
    [[ "$input" =~ :\(\.text([$.][^\)]*)?\)$ ]] || continue
    ((16#$size > 0)) || continue
    printf '0x%x 0x%x\n' $((16#$base + 16#$address)) $((16#$base + 16#$address + 16#$size))
  done < <(tail -n +2 "$2")
}

# scan FILE [MAP]: prints the offending lines; fails if there is nothing to disassemble.
scan() {
  local listing="" ranges start stop
  if [ $# -eq 1 ]; then
    listing="$("$objdump" -d "$1")" || return 2
  else
    ranges="$(code_ranges "$1" "$2")" || return 2
    [ -n "$ranges" ] || { echo "$2: no code in the map"; return 2; }
    while read -r start stop; do
      listing+="$("$objdump" -d --start-address="$start" --stop-address="$stop" "$1")"$'\n' || return 2
    done <<<"$ranges"
  fi
  [ -n "$(grep -E '^[[:space:]]*[0-9a-f]+:' <<<"$listing")" ] || { echo "$1: no code found"; return 2; }
  grep -E "$after_pentium" <<<"$listing"
  return 0
}

# The scan must catch what it is for: assemble a snippet with CMOV, FCOMI, MMX and SSE.
assembler="${objdump%objdump}as"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
printf '%s\n' 'cmovl %eax, %ebx' 'fcomi %st(1), %st' 'movq %mm0, %mm1' 'addps %xmm0, %xmm1' \
  'movl %eax, %ebx' >"$scratch/bad.s"
"$assembler" --32 -o "$scratch/bad.o" "$scratch/bad.s" || { echo "cannot assemble the self-check"; exit 2; }
caught="$(scan "$scratch/bad.o" | wc -l)"
if [ "$caught" -ne 4 ]; then
  echo "self-check: expected the scan to flag 4 of the snippet's 5 instructions, it flagged $caught"
  scan "$scratch/bad.o"
  exit 2
fi

status=0
while [ $# -ge 2 ]; do
  module="$1" map="$2"
  shift 2
  found="$(scan "$module" "$map")" || { echo "$module: cannot be disassembled ($found)"; status=1; continue; }
  if [ -n "$found" ]; then
    echo "$module: expected only Pentium instructions, found:"
    echo "$found"
    status=1
  else
    echo "$module: only Pentium instructions ($(code_ranges "$module" "$map" | wc -l) code ranges)"
  fi
done
[ $# -eq 0 ] || { echo "usage: pentium_instructions.sh OBJDUMP MODULE MAP [MODULE MAP...]"; exit 2; }
exit $status
