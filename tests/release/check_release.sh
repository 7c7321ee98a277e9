#!/usr/bin/env bash
# check_release.sh RELEASE_DIR MODULE... --tools TOOL...: each built module has a copy in
# RELEASE_DIR, and each built tool one in RELEASE_DIR/tools, that is the same byte for byte; each
# folder's SHA256SUMS holds the right sum of every one of its files and of nothing else; the tools
# are exactly those tools/shipped-tools.txt lists, and the authors' guide (RELEASE_DIR/tools/
# README.md) has the table of tools that list makes. Says what is stale and how to refresh it.
set -uo pipefail
source "$(dirname "$0")/../../scripts/shipped-tools.sh"
release="$1"
shift
modules=()
tools=()
while [ $# -gt 0 ] && [ "$1" != "--tools" ]; do modules+=("$1"); shift; done
[ "${1:-}" = "--tools" ] && shift
tools=("$@")
refresh="run 'bash scripts/release.sh' to refresh release/, then commit it"
status=0

# check_folder FOLDER BUILT...: the copies and the sums of one folder of the release.
check_folder() {
  local folder="$1" built name listed expected
  shift
  local names=()
  for built in "$@"; do
    name="$(basename "$built")"
    names+=("$name")
    if [ ! -f "$folder/$name" ]; then
      echo "$folder/$name is missing: $refresh"
      status=1
    elif ! cmp -s "$built" "$folder/$name"; then
      echo "$folder/$name is not what the sources build (built: $built): $refresh"
      status=1
    fi
  done
  if [ ! -f "$folder/SHA256SUMS" ]; then
    echo "$folder/SHA256SUMS is missing: $refresh"
    status=1
    return
  fi
  listed="$(awk '{ print $2 }' "$folder/SHA256SUMS" | sort | tr '\n' ' ')"
  expected="$(printf '%s\n' "${names[@]}" | sort | tr '\n' ' ')"
  if [ "$listed" != "$expected" ]; then
    echo "$folder/SHA256SUMS lists '$listed', not the released files '$expected': $refresh"
    status=1
  fi
  if ! (cd "$folder" && sha256sum --quiet -c SHA256SUMS); then
    echo "$folder/SHA256SUMS does not match the files in $folder/: $refresh"
    status=1
  fi
}

check_folder "$release" "${modules[@]}"
check_folder "$release/tools" "${tools[@]}"

# The tools built for release/tools/ are the ones the list names, and no other program lies there.
built_names="$(for tool in "${tools[@]}"; do basename "$tool"; done | sort | tr '\n' ' ')"
listed_names="$(shipped_tool_files | sort | tr '\n' ' ')"
if [ "$built_names" != "$listed_names" ]; then
  echo "the release check was given the tools '$built_names', but tools/shipped-tools.txt lists '$listed_names'"
  status=1
fi
for program in "$release"/tools/*.exe; do
  [ -e "$program" ] || continue
  case " $listed_names " in
    *" $(basename "$program") "*) ;;
    *) echo "$program is not in tools/shipped-tools.txt: remove it, or list it there; then $refresh"
       status=1 ;;
  esac
done
guide="$release/tools/README.md"
if [ ! -f "$guide" ]; then
  echo "$guide is missing"
  status=1
elif ! current="$(guide_with_tools_table "$guide")"; then
  echo "$guide has no table of tools between the lines '$shipped_tools_table_begin' and '$shipped_tools_table_end'"
  status=1
elif [ "$current" != "$(cat "$guide")" ]; then
  echo "$guide's table of tools is not the one tools/shipped-tools.txt makes: $refresh"
  status=1
fi

names=()
for file in "${modules[@]}" "${tools[@]}"; do names+=("$(basename "$file")"); done
[ "$status" -eq 0 ] && echo "release/ holds exactly what the sources build: ${names[*]}"
exit "$status"
