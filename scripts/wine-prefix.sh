#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in (BUILD/wine), once per
# build folder: 32-bit, windows destroyed without the 2 s stall of an
# unmanaged X11 window. Then starts
# Wine's background processes, without which ctest waits on their pipes.
#   wine-prefix.sh BUILD
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: wine-prefix.sh BUILD" >&2; exit 2; }
here="$(cd "$(dirname "$0")" && pwd)"
build=$(cd "$1" && pwd)
wine_dir="$build/wine"
run=("$here/wine-run.sh" "$wine_dir")
stamp="$wine_dir/.complete"

if [ ! -f "$stamp" ]; then
  [ -d "$wine_dir/prefix" ] && "${run[@]}" wineserver -k 2>/dev/null || true
  rm -rf "$wine_dir"
  mkdir -p "$wine_dir/home"
  "${run[@]}" wineboot -i >/dev/null 2>&1
  "${run[@]}" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  "${run[@]}" wineserver -w
  touch "$stamp"
fi

"${run[@]}" wineserver -p
"${run[@]}" cmd /c exit </dev/null >/dev/null 2>&1
