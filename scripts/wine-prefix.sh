#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests run in (BUILD/wine), once per
# build folder: 32-bit, windows destroyed without the 2 s stall of an
# unmanaged X11 window, and temporary and application-data folders with
# non-ASCII names, as a user called Jürgen has. Then starts Wine's
# background processes, without which ctest waits on their pipes.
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
  reg=("${run[@]}" reg add)
  "${reg[@]}" 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null
  user='Jürgen-Ünïcødé'
  profile="C:\\users\\$user"
  mkdir -p "$wine_dir/prefix/drive_c/users/$user/Temp" "$wine_dir/prefix/drive_c/users/$user/AppData/Roaming"
  for variable in TEMP TMP; do
    "${reg[@]}" 'HKCU\Environment' /v "$variable" /d "$profile\\Temp" /f >/dev/null
  done
  for key in 'User Shell Folders' 'Shell Folders'; do
    "${reg[@]}" "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\$key" \
      /v AppData /d "$profile\\AppData\\Roaming" /f >/dev/null
  done
  "${run[@]}" wineserver -w
  touch "$stamp"
fi

"${run[@]}" wineserver -p
"${run[@]}" cmd /c exit </dev/null >/dev/null 2>&1
