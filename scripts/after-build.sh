#!/usr/bin/env bash
# Run by scripts/build.sh once everything is built: redraws the README's contact sheets in docs/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/contact-sheets.sh
