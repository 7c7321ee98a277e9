#!/usr/bin/env bash
# Runs one Windows program under Wine in the project's prefix (ctest's emulator for the Windows side).
source "$(dirname "$0")/wine-env.sh"
exec wine "$@"
