#!/usr/bin/env bash
# The host's CPUs are Pentiums: no CMOV or FCMOV, no FCOMI/FUCOMI, no MMX, SSE or later. This scan
# disassembles every code section of each module given and fails on any instruction or register
# that came after the Pentium. It first proves itself on a snippet that uses some of them.
# Usage: pentium_instructions.sh OBJDUMP MODULE...
set -uo pipefail
objdump="$1"
shift

# Mnemonics (AT&T syntax, any suffix) and registers the Pentium does not have.
after_pentium='^[[:space:]]*[0-9a-f]+:[[:space:]]([0-9a-f]{2} )+[[:space:]]*(cmov|fcmov|fcomi|fucomi|emms|femms|prefetch|movnt|[lsm]fence|clflush|sysenter|sysexit)|%[xy]?mm[0-9]'

scan() {  # prints the offending lines of one file; fails if it cannot be disassembled
  local listing
  listing="$("$objdump" -d "$1")" || return 2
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
for module in "$@"; do
  found="$(scan "$module")" || { echo "$module: cannot be disassembled"; status=1; continue; }
  if [ -n "$found" ]; then
    echo "$module: expected only Pentium instructions, found:"
    echo "$found"
    status=1
  else
    echo "$module: only Pentium instructions"
  fi
done
exit $status
