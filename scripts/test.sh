#!/usr/bin/env bash
# Builds everything, then runs every test: the Windows side under Wine, the Linux-side tools natively.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bash scripts/wine-prefix.sh
jobs="$(nproc)"
status=0
ctest --preset windows -j "$jobs" || status=1
ctest --preset native -j "$jobs" || status=1
exit $status
