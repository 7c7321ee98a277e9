#!/usr/bin/env bash
# Installs what is missing, then builds both gauge modules into build/windows/modules/ together
# with the stand-in host, the tests and the Linux-side tools; the Windows build redraws the
# pictures in docs/ when what they show has changed. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs="$(nproc)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

echo "build: gauge modules in build/windows/modules/:"
ls -l build/windows/modules/*.gau
