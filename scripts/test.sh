#!/usr/bin/env bash
# Builds everything, then runs every test: the Windows side under Wine, the Linux-side tools natively,
# and a fuzz run of the inspector.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/build.sh
bash scripts/wine-prefix.sh
jobs="$(nproc)"
status=0

# One Wine session for all the Windows tests, held from before the first to after the last.
source scripts/wine-session.sh
wine_session_hold

# The inspector's parser under libFuzzer with sanitizers, for a fixed number of inputs. It keeps one
# core busy while the Windows tests, which spend most of their time waiting on Wine, run beside it;
# its report follows theirs.
fuzz_log=build/fuzz/test-run.log
mkdir -p build/fuzz
bash tools/module-reader/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz=$!
finish() {
  pkill -P "$fuzz" 2>/dev/null || true
  kill "$fuzz" 2>/dev/null || true
  wine_session_release
}
trap finish EXIT
ctest --preset windows -j "$jobs" || status=1
ctest --preset native -j "$jobs" || status=1
wait "$fuzz" || status=1
cat "$fuzz_log"
exit $status
