#!/usr/bin/env bash
# Runs a Windows program under Wine in the given prefix (made by
# scripts/wine-prefix.sh): 32-bit, quiet, no Mono or Gecko prompts, no
# desktop files written, and HOME inside the prefix's folder so Wine links
# no shell folder into the user's own home.
#   wine-run.sh PREFIX PROGRAM [ARG...]
set -euo pipefail
[ $# -ge 2 ] || { echo "usage: wine-run.sh PREFIX PROGRAM [ARG...]" >&2; exit 2; }
prefix=$(cd "$1" && pwd)
shift
export WINEARCH=win32 WINEPREFIX="$prefix/prefix" HOME="$prefix/home" WINEDEBUG=-all
# UTF-8 between Wine and the files and arguments it gets from here; the
# Windows side keeps its own code page (1252).
export LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The server is a Linux program of Wine's own.
[ "$1" = wineserver ] && { shift; exec wineserver "$@"; }
exec wine "$@"
