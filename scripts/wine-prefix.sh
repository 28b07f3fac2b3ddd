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
  # The faces the program names, as Windows has them: without replacements
  # every face silently becomes Liberation Sans; Tahoma and MS Shell Dlg
  # (the dialogs' fonts) come from Wine's own fonts, which Wine does not
  # look for outside the prefix.
  for face in 'Arial=Liberation Sans' 'Courier New=Liberation Mono' 'Times New Roman=Liberation Serif'; do
    "${reg[@]}" 'HKCU\Software\Wine\Fonts\Replacements' /v "${face%%=*}" /d "${face#*=}" /f >/dev/null
  done
  mkdir -p "$wine_dir/prefix/drive_c/windows/Fonts"
  for font in /usr/share/wine/fonts/*; do
    [ -e "$font" ] && ln -sf "$font" "$wine_dir/prefix/drive_c/windows/Fonts/"
  done
  "${run[@]}" wineserver -w
  touch "$stamp"
fi

"${run[@]}" wineserver -p
"${run[@]}" cmd /c exit </dev/null >/dev/null 2>&1
