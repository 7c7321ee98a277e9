#!/usr/bin/env bash
# The flight test (bash scripts/test.sh --flight): FlightGear flies the C172P for about a minute
# while the shipped panel takes its feed in the workbench's window, and each gauge's reading is checked
# against what FlightGear reports (tests/flight/); then scripts/fly is started and stopped by a
# Ctrl-C mid-flight, which must leave no process behind and a recording that plays back.
# Installs FlightGear first when it is missing. Runs on a virtual display of its own.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ -z "${FLIGHT_TEST_DISPLAY:-}" ]; then
  bash scripts/build.sh
  source scripts/flightgear.sh
  fg_prepare
  bash scripts/wine-prefix.sh
  FLIGHT_TEST_DISPLAY=1 exec bash scripts/with-xvfb.sh --screen 2560x1600 bash "$0"
fi

source scripts/flightgear.sh
work="$root/build/flight"
folder="$root/build/windows/flight"  # where the test program reads and writes
mkdir -p "$work" "$folder"
rm -f "$folder/listening" "$folder/flight-readings.md" "$folder/flight-figures.txt"
status=0

# ---- the readings -------------------------------------------------------------------------------
# One flight: the test program (tests/flight/) and FlightGear, on fresh ports. Its output is kept in
# build/flight/readings.log, its status in build/flight/readings.status.
fly_readings() {
  rm -f "$folder/listening" "$work/readings.status"
  export FLIGHT_PROPS_PORT FLIGHT_PANEL_PORT FLIGHT_CHECK_PORT
  FLIGHT_PROPS_PORT="$(fg_free_port tcp)"
  FLIGHT_PANEL_PORT="$(fg_free_port udp)"
  FLIGHT_CHECK_PORT="$(fg_free_port udp)"
  { bash scripts/in-wine-session.sh ctest --preset windows -L flight --output-on-failure
    echo $? >"$work/readings.status"; } 2>&1 | tee "$work/readings.log" &
  local readings=$!
  trap 'fg_stop; kill "$readings" 2>/dev/null || true' EXIT
  # FlightGear starts once the window and the test's own port listen.
  for _ in $(seq 1 600); do
    [ -f "$folder/listening" ] || ! kill -0 "$readings" 2>/dev/null && break
    sleep 0.2
  done
  if [ -f "$folder/listening" ]; then
    echo "flight-test: starting FlightGear (its log is build/flight/flightgear-test.log)"
    # Below the window, whose picture the test takes from the screen.
    # The feed goes to the test, which hands it on to the window.
    FG_WINDOW_X=0 FG_WINDOW_Y=920 fg_start "$work/flightgear-test.log" "$FLIGHT_PROPS_PORT" 9843 \
      "$FLIGHT_CHECK_PORT:30"
  fi
  wait "$readings"
  fg_stop
  trap - EXIT
  [ "$(cat "$work/readings.status" 2>/dev/null)" = 0 ]
}
if ! fly_readings; then
  # A test program that ended without a word of its own (no gtest verdict) met no assertion: it
  # was ended from outside, as was seen once while FlightGear was starting. One more flight says
  # whether the gauges were at fault; a failed check stands as it is.
  if grep -q '^\[  \(PASSED\|FAILED\)  \]' "$work/readings.log"; then
    status=1
  else
    echo "flight-test: the test program ended without a verdict while FlightGear flew; flying once more"
    fly_readings || status=1
  fi
fi
if [ -f "$folder/flight-readings.md" ]; then
  echo "flight-test: what FlightGear reported and what each gauge showed:"
  cat "$folder/flight-readings.md"
  cat "$folder/flight-figures.txt"
fi

# ---- Ctrl-C in the middle of a flight -----------------------------------------------------------
# Every process fly started, as seen while it flies, must be gone once it has stopped.
descendants() {
  local pid
  for pid in $(ps -o pid= --ppid "$1" 2>/dev/null); do
    echo "$pid"
    descendants "$pid"
  done
}
log="$work/fly-interrupted.log"
recording="$work/fly-interrupted.txt"
rm -f "$recording"
# As from a terminal: fly in a process group of its own, SIGINT not ignored (a background job of a
# script would ignore it), and the Ctrl-C sent to the whole group.
setsid env --default-signal=INT bash scripts/fly --minutes 3 --record "$recording" >"$log" 2>&1 &
fly=$!
for _ in $(seq 1 300); do
  grep -q "fly: 0:[0-9][0-9]  climb " "$log" 2>/dev/null && break
  kill -0 "$fly" 2>/dev/null || break
  sleep 1
done
sleep 15  # some flight to record
started="$(descendants "$fly" | sort -u)"
echo "flight-test: fly is flying with $(echo "$started" | wc -w) processes; Ctrl-C"
kill -INT -- "-$fly"
fly_status=0
wait "$fly" || fly_status=$?
sleep 5
left=""
for pid in $started; do
  if kill -0 "$pid" 2>/dev/null; then left+=" $pid($(ps -o comm= -p "$pid"))"; fi
done
if ! grep -q "fly: 0:[0-9][0-9]  climb " "$log"; then
  echo "flight-test: FAILED: fly did not fly (build/flight/fly-interrupted.log):"; tail -20 "$log"; status=1
elif [ "$fly_status" -ne 130 ]; then
  echo "flight-test: FAILED: fly ended with status $fly_status after Ctrl-C, not 130"; status=1
elif [ -n "$left" ]; then
  echo "flight-test: FAILED: processes left behind after Ctrl-C:$left"; status=1
  for pid in $left; do kill -KILL "${pid%%(*}" 2>/dev/null || true; done
elif ! fg_scenario_for_host "$recording" "$work/fly-interrupted-for-host.txt" ||
     ! bash scripts/gauge-preview morvel.gau --scenario "$work/fly-interrupted-for-host.txt" --fps 2 \
       -o "$work/fly-interrupted.png" >/dev/null; then
  echo "flight-test: FAILED: the recording of the interrupted flight does not play back"; status=1
else
  echo "flight-test: Ctrl-C stopped fly and everything it started; its recording of" \
       "$(grep -vc '^#' "$recording") lines plays back"
fi

if [ "$status" -eq 0 ]; then echo "flight-test: 2 passed, 0 failed"; else echo "flight-test: failed"; fi
exit $status
