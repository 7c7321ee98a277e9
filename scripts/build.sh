#!/usr/bin/env bash
# Installs what is missing, then builds both gauge modules into build/windows/modules/ together
# with the stand-in host, the tests, the Linux-side tools and the inspector's fuzz target; the
# Windows build redraws the pictures in docs/ when what they show has changed. Safe to run again;
# when nothing changed it builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs="$(nproc)"
# Each build is configured once (again when the presets change: the stamp is older than they are);
# after that Ninja reconfigures by itself when a CMake file changes.
build() {
  local stamp="build/$1/.configured-from-presets"
  if [ ! -f "build/$1/build.ninja" ] || [ ! "$stamp" -nt CMakePresets.json ]; then
    cmake --preset "$1" >/dev/null
    touch "$stamp"
  fi
  cmake --build --preset "$1" -j "$jobs"
}
build windows
build native
build fuzz

echo "build: gauge modules in build/windows/modules/:"
ls -l build/windows/modules/*.gau
