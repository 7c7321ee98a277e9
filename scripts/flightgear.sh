# FlightGear for flying the gauges, sourced by scripts/fly and scripts/flight-test.sh: starting it
# with the C172P in the air and the gauges' feed protocol, talking to its property server, and
# stopping it with everything it started.
#
# FlightGear finds a generic protocol file only in its data folder's Protocol/, so the protocol
# made from tools/flight/mapping.txt is copied there. It keeps its own files (its navigation cache,
# its autosave) in build/flight/home, not in the user's ~/.fgfs. It needs a session bus (without one
# it stops on a D-Bus assertion at start): each run gets its own from dbus-run-session.

flight_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FG_BINARY="${FG_BINARY:-/usr/games/fgfs}"
FG_DATA="${FG_DATA:-/usr/share/games/flightgear}"
FG_PROTOCOL=gauge-feed
fg_pid=""
fg_mover=""  # the helper that moves FlightGear's window
fg_props=""  # the property server's file descriptor, once connected

# A free port on 127.0.0.1 for `tcp` or `udp`, from a range unlikely to be anyone's default.
fg_free_port() {
  local kind="$1" port
  for _ in $(seq 1 200); do
    port=$((20000 + RANDOM % 20000))
    if ! ss -Hln"${kind:0:1}" "sport = :$port" 2>/dev/null | grep -q .; then
      echo "$port"
      return 0
    fi
  done
  echo "flightgear: no free $kind port" >&2
  return 1
}

# Installs FlightGear from Debian's packages when it is missing (scripts/setup.sh --flight), and
# puts the feed's protocol file where FlightGear reads it.
fg_prepare() {
  if [ ! -x "$FG_BINARY" ]; then
    echo "flightgear: FlightGear is not installed; installing it from Debian's packages (about 2.6 GB)"
    bash "$flight_root/scripts/setup.sh" --flight
  fi
  local protocol="$flight_root/tools/flight/gauge-feed.xml"
  local installed="$FG_DATA/Protocol/$FG_PROTOCOL.xml"
  if ! cmp -s "$protocol" "$installed"; then
    if ! cp "$protocol" "$installed" 2>/dev/null; then
      echo "flightgear: cannot write $installed (FlightGear reads protocol files only from its" \
           "data folder); run once as root, or copy tools/flight/gauge-feed.xml there" >&2
      return 1
    fi
  fi
}

# fg_start LOG PROPS_PORT ALTITUDE_FT FEED_PORT:RATE...
# Starts FlightGear in a session of its own (so that a Ctrl-C at the terminal reaches only the
# script, which then stops it in order), flying the C172P at ALTITUDE_FT with its engine running,
# the property server on 127.0.0.1:PROPS_PORT, and the feed sent to each 127.0.0.1:FEED_PORT at RATE
# lines a second. FlightGear draws on $DISPLAY.
fg_start() {
  local log="$1" props_port="$2" altitude="$3"
  shift 3
  local outputs=()
  for feed in "$@"; do
    outputs+=("--generic=socket,out,${feed#*:},127.0.0.1,${feed%%:*},udp,$FG_PROTOCOL")
  done
  mkdir -p "$flight_root/build/flight/home"
  # The C172P's own start-up leaves an in-air start on final approach: flaps out, throttle back. The
  # flight then sets its controls itself (fg_set); the generic autopilot (wing leveller, pitch and
  # altitude hold) is loaded beside the aircraft's own, which stays off.
  FG_HOME="$flight_root/build/flight/home" setsid dbus-run-session -- "$FG_BINARY" \
    --aircraft=c172p --airport=KSFO --in-air --altitude="$altitude" --vc=80 --heading=280 \
    --timeofday=noon --season=summer --disable-sound --disable-splash-screen --disable-hud \
    --disable-terrasync --disable-real-weather-fetch --disable-ai-traffic --disable-clouds \
    --fog-fastest --visibility=8000 --geometry=800x600 \
    --prop:/sim/rendering/multithreading-mode=SingleThreaded \
    --prop:/sim/rendering/shaders/quality-level=0 --prop:/sim/rendering/shadows/enabled=false \
    --prop:/sim/systems/autopilot[9]/path=Aircraft/Generic/generic-autopilot.xml \
    --telnet=socket,bi,20,127.0.0.1,"$props_port",tcp "${outputs[@]}" \
    </dev/null >"$log" 2>&1 &
  fg_pid=$!
  FG_PROPS_PORT="$props_port"
  # FlightGear opens its window in the middle of the screen; FG_WINDOW_X and FG_WINDOW_Y move it
  # once it is there (xdotool), out of the way of windows a test looks at.
  if [ -n "${FG_WINDOW_X:-}" ]; then
    (
      for _ in $(seq 1 300); do
        window="$(xdotool search --name '^FlightGear' 2>/dev/null | head -1 || true)"
        if [ -n "$window" ]; then
          sleep 2  # once it has its size
          xdotool windowmove "$window" "$FG_WINDOW_X" "${FG_WINDOW_Y:-0}" 2>/dev/null || true
          break
        fi
        kill -0 "$fg_pid" 2>/dev/null || break
        sleep 1
      done
    ) &
    fg_mover=$!
  fi
}

# Connects to the property server, waiting up to $1 seconds for FlightGear to open it.
fg_connect() {
  local seconds="$1" start=$SECONDS
  while [ $((SECONDS - start)) -lt "$seconds" ]; do
    if ! kill -0 "$fg_pid" 2>/dev/null; then
      echo "flightgear: FlightGear ended while starting" >&2
      return 1
    fi
    # Tried in a subshell first: a refused connection there says nothing on the terminal.
    if (exec 3<>"/dev/tcp/127.0.0.1/$FG_PROPS_PORT") 2>/dev/null &&
       exec {fg_props}<>"/dev/tcp/127.0.0.1/$FG_PROPS_PORT"; then
      printf 'data\r\n' >&"$fg_props"  # answers without prompts: one line for each get
      return 0
    fi
    sleep 1
  done
  echo "flightgear: its property server did not open within $seconds s" >&2
  return 1
}

# fg_get PATH: the property's value (empty when it has none). The server answers each get with one
# line; an answer that does not come in time (FlightGear busy loading scenery) would come late and
# answer the next get, so the connection is then made anew.
fg_get() {
  local value=""
  printf 'get %s\r\n' "$1" >&"$fg_props"
  if ! IFS= read -r -t 20 value <&"$fg_props"; then
    exec {fg_props}>&-
    fg_connect 30 >&2
    value=""
  fi
  printf '%s\n' "${value%$'\r'}"
}

# fg_set PATH VALUE
fg_set() { printf 'set %s %s\r\n' "$1" "$2" >&"$fg_props"; }

# Waits up to $1 seconds for the flight model to run and the aircraft's own start-up to have set
# its controls, which the flight then sets again.
fg_wait_flying() {
  local seconds="$1" start=$SECONDS
  while [ $((SECONDS - start)) -lt "$seconds" ]; do
    if [ "$(fg_get /sim/signals/fdm-initialized)" = true ] &&
       [ "$(fg_get /engines/engine/running)" = true ]; then
      local since
      since="$(fg_get /sim/time/elapsed-sec)"
      # The C172P sets flaps and throttle 5 s of simulated time after its start.
      while awk -v t="$(fg_get /sim/time/elapsed-sec)" -v s="$since" 'BEGIN { exit !(t - s < 6) }'; do
        sleep 0.5
      done
      return 0
    fi
    sleep 1
  done
  echo "flightgear: the aircraft was not flying within $seconds s" >&2
  return 1
}

# The controls for flying on the generic autopilot: flaps up, full power with the mixture leaned
# for the height, wings level.
fg_take_controls() {
  fg_set /controls/flight/flaps 0
  fg_set /controls/engines/current-engine/throttle 1
  fg_set /controls/engines/current-engine/mixture 0.75
  fg_set /autopilot/locks/heading wing-leveler
}

# Stops FlightGear and its session bus, and waits for them to end.
fg_stop() {
  if [ -n "$fg_props" ]; then
    exec {fg_props}>&- 2>/dev/null || true
    fg_props=""
  fi
  if [ -n "$fg_mover" ]; then
    kill "$fg_mover" 2>/dev/null || true
    wait "$fg_mover" 2>/dev/null || true
    fg_mover=""
  fi
  [ -n "$fg_pid" ] || return 0
  kill -TERM -- "-$fg_pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 -- "-$fg_pid" 2>/dev/null || break
    sleep 0.2
  done
  kill -KILL -- "-$fg_pid" 2>/dev/null || true
  wait "$fg_pid" 2>/dev/null || true
  fg_pid=""
}

# fg_scenario_for_host IN OUT: the recording with only the tokens the host itself knows (74, 335,
# 342, 144), which gauge-preview draws on any gauge; a recording also holds what the examples read.
fg_scenario_for_host() {
  awk '/^#/ || NF == 0 { print; next }
       { line = $1
         for (i = 2; i <= NF; i++) if ($i ~ /^(74|335|342|144)=/) line = line " " $i
         if (line != $1) print line }' "$1" >"$2"
}
