#!/usr/bin/env bash
# Builds everything, then runs every test: the Windows side under Wine, the Linux-side tools natively,
# and a fuzz run of the inspector.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bash scripts/wine-prefix.sh
jobs="$(nproc)"
status=0
# The inspector's parser under libFuzzer with sanitizers, for a fixed number of inputs.
bash tools/module-reader/fuzz.sh || status=1
# The Windows side on a virtual display: the workbench's window tests need one.
bash scripts/with-xvfb.sh ctest --preset windows -j "$jobs" || status=1
ctest --preset native -j "$jobs" || status=1
exit $status
