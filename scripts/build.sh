#!/usr/bin/env bash
# Installs what is missing, then builds both gauge modules into build/windows/modules/ together
# with the stand-in host, the tests and the Linux-side tools, and redraws the contact sheets in
# docs/. Safe to run again.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
jobs="$(nproc)"
cmake --preset windows >/dev/null
cmake --build --preset windows -j "$jobs"
cmake --preset native >/dev/null
cmake --build --preset native -j "$jobs"

# The README's contact sheets, drawn from the modules just built.
bash scripts/contact-sheets.sh
echo "build: gauge modules in build/windows/modules/:"
ls -l build/windows/modules/*.gau
