# Sourced by the scripts that run Windows programs: a private Wine prefix inside the build tree,
# quiet, and never offering to install extras into a fresh prefix.
repo_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export WINEPREFIX="${GAUGE_WINEPREFIX:-$repo_root/build/wine-prefix}"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64
