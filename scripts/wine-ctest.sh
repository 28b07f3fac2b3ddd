#!/usr/bin/env bash
# Inside the test namespace: makes the build's Wine prefix, runs ctest on the
# Windows build, and ends that prefix's Wine server afterwards.
#   wine-ctest.sh BUILD [CTEST ARG...]
set -euo pipefail
build=$1
shift
here="$(cd "$(dirname "$0")" && pwd)"
"$here/wine-prefix.sh" "$build"
trap '"$here/wine-run.sh" "$build/wine" wineserver -k 2>/dev/null || true' EXIT
ctest --test-dir "$build" "$@"
