#!/usr/bin/env bash
# Inside the test namespace: makes the build's Wine prefix, starts an X
# server for the window tests, runs ctest on the Windows build, and ends that
# prefix's Wine server and the X server afterwards.
#   wine-ctest.sh BUILD [CTEST ARG...]
set -euo pipefail
build=$1
shift
here="$(cd "$(dirname "$0")" && pwd)"
"$here/wine-prefix.sh" "$build"
# The window tests need an X server: one of the run's own, on a free display.
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap '"$here/wine-run.sh" "$build/wine" wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.1; done
[ -s "$display_file" ] || { echo "wine-ctest.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$display_file")"
ctest --test-dir "$build" "$@"
