#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, as root. Safe to run again: when every
# package is already there it changes nothing and asks no package archive.
#
#   scripts/setup.sh [--flight]
#
# --flight installs FlightGear as well, for scripts/fly and the flight test (about 2.6 GB with its
# data), with what it needs to run without a desktop: a session bus for dbus-run-session, Mesa's
# software OpenGL and a virtual display.
set -euo pipefail
flight=0
case "${1:-}" in
  "") ;;
  --flight) flight=1 ;;
  *) echo "usage: scripts/setup.sh [--flight]" >&2; exit 2 ;;
esac

PACKAGES=(
  # build tools; clang and its runtimes for the inspector's fuzz run
  cmake ninja-build pkg-config g++ clang libclang-rt-14-dev
  # the Windows side: cross compiler, LLVM's linker for the gauge modules, and Wine (both halves:
  # the prefix is a 64-bit one)
  g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev lld-16
  wine wine32:i386 wine64
  # fonts: "Courier New" of the readouts is mapped to Liberation Mono; the art uses Liberation Sans
  fonts-liberation
  # libraries: tests, the art generator, the inspector
  googletest libgtest-dev libcairo2-dev libpng-dev nlohmann-json3-dev
  # Anti-Grain Geometry's headers: the drawing host turns the needles with them
  libagg-dev
  # the guides' samples (scripts/docs-samples.sh): the JSON one is cut from the inspector's report
  jq
  # zlib for the Windows side (animations); for the animation tests, an APNG decoder of their own
  # and ImageMagick to read the frames' pixels
  libz-mingw-w64-dev apngdis imagemagick
  # the workbench's window tests and screenshots: a virtual X display (ImageMagick's import takes
  # the screenshots), and xdotool to point at the gauge for docs/workbench.png
  xvfb xdotool
)
if [ "$flight" -eq 1 ]; then
  PACKAGES+=(
    # FlightGear 2020.3 and its base data (the C172P among the aircraft), dbus-run-session (it stops
    # at start without a session bus), Mesa's software rendering, and ss to find free ports
    flightgear dbus-daemon libgl1-mesa-dri iproute2
  )
fi

# One query for all of them ("name architecture status" a line), then each name looked up in it.
installed="$(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "${PACKAGES[@]}" 2>/dev/null || true)"
missing=()
for package in "${PACKAGES[@]}"; do
  name="${package%%:*}" arch="${package#*:}"
  [ "$arch" = "$package" ] && arch='[^ ]+'
  grep -Eq "^${name//+/\\+} $arch installed$" <<<"$installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: everything needed is installed"
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: missing packages: ${missing[*]}; run this script as root to install them" >&2
  exit 1
fi
echo "setup: installing ${missing[*]}"
# Wine's 32-bit half comes from the i386 architecture.
dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
apt-get update -q
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
