#!/usr/bin/env bash
# Runs a command in one Wine session of the project's prefix, held from before its first Windows
# program to after its last (scripts/wine-session.sh says why), and ends the session after it. The
# command's exit status is this script's.
#
#   scripts/in-wine-session.sh COMMAND [ARGUMENT]...
set -euo pipefail
if [ $# -eq 0 ]; then
  echo "usage: scripts/in-wine-session.sh COMMAND [ARGUMENT]..." >&2
  exit 2
fi
source "$(dirname "$0")/wine-session.sh"
wine_session_hold
trap wine_session_release EXIT
set +e
"$@"
status=$?
set -e
exit $status
