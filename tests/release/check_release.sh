#!/usr/bin/env bash
# check_release.sh RELEASE_DIR MODULE...: each built module has a copy in RELEASE_DIR that is the
# same byte for byte, and RELEASE_DIR/SHA256SUMS holds the right sum of every one of them and of
# nothing else. Says what is stale and how to refresh it.
set -uo pipefail
release="$1"
shift
refresh="run 'bash scripts/release.sh' to refresh release/, then commit it"
status=0
names=()
for built in "$@"; do
  name="$(basename "$built")"
  names+=("$name")
  if [ ! -f "$release/$name" ]; then
    echo "release/$name is missing: $refresh"
    status=1
  elif ! cmp -s "$built" "$release/$name"; then
    echo "release/$name is not what the sources build (built: $built): $refresh"
    status=1
  fi
done
if [ ! -f "$release/SHA256SUMS" ]; then
  echo "release/SHA256SUMS is missing: $refresh"
  exit 1
fi
listed="$(awk '{ print $2 }' "$release/SHA256SUMS" | sort | tr '\n' ' ')"
expected="$(printf '%s\n' "${names[@]}" | sort | tr '\n' ' ')"
if [ "$listed" != "$expected" ]; then
  echo "release/SHA256SUMS lists '$listed', not the released files '$expected': $refresh"
  status=1
fi
if ! (cd "$release" && sha256sum --quiet -c SHA256SUMS); then
  echo "release/SHA256SUMS does not match the files in release/: $refresh"
  status=1
fi
[ "$status" -eq 0 ] && echo "release/ holds exactly what the sources build: ${names[*]}"
exit "$status"
