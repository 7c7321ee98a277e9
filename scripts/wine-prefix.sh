#!/usr/bin/env bash
# Creates the private Wine prefix once, before any test runs: tests started in parallel on a missing
# prefix would race to create it. Maps "Courier New", the readouts' typeface, to Liberation Mono,
# which has the same metrics, so text is drawn the same on every machine.
set -euo pipefail
source "$(dirname "$0")/wine-env.sh"

stamp="$WINEPREFIX/.gauge-prefix-ready"
if [ -f "$stamp" ]; then
  exit 0
fi
echo "wine-prefix: creating $WINEPREFIX"
mkdir -p "$WINEPREFIX"
wineboot --init >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'Courier New' /t REG_SZ \
  /d 'Liberation Mono' /f >/dev/null 2>&1
wineserver -w
touch "$stamp"
