#!/usr/bin/env bash
# Builds everything, then runs every test: the Windows side under Wine, the Linux-side tools natively,
# and a fuzz run of the inspector.
#
#   bash scripts/test.sh [--flight]
#
# --flight runs the flight test instead, with FlightGear (scripts/flight-test.sh), which the default
# run leaves out: it installs FlightGear when it is missing and takes a few minutes.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--flight" ]; then
  exec bash scripts/flight-test.sh
elif [ $# -gt 0 ]; then
  echo "usage: bash scripts/test.sh [--flight]" >&2
  exit 2
fi

bash scripts/build.sh
bash scripts/wine-prefix.sh
jobs="$(nproc)"
status=0

# The inspector's parser under libFuzzer with sanitizers, for a fixed number of inputs. It keeps one
# core busy while the Windows tests, which spend most of their time waiting on Wine, run beside it;
# its report follows theirs.
fuzz_log=build/fuzz/test-run.log
mkdir -p build/fuzz
bash tools/module-reader/fuzz.sh >"$fuzz_log" 2>&1 &
fuzz=$!
# Stopped with the script, were it interrupted.
trap 'pkill -P "$fuzz" 2>/dev/null || true; kill "$fuzz" 2>/dev/null || true' EXIT
# The Windows side on a virtual display (the workbench's window tests need one), all in one Wine
# session.
bash scripts/with-xvfb.sh bash scripts/in-wine-session.sh ctest --preset windows -j "$jobs" -LE flight || status=1
ctest --preset native -j "$jobs" || status=1
wait "$fuzz" || status=1
cat "$fuzz_log"
exit $status
