#!/usr/bin/env bash
# Tries the Windows program here: builds it when missing (build-windows.sh),
# starts Lumaren.exe under Wine in a prefix of its own
# (build-win-release/wine) on the X display in DISPLAY, inside a private
# network namespace, and opens a shell in that namespace from which
# lumaren-ctl reaches it. Leaving the shell ends the program and Wine.
#   try-windows.sh
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${DISPLAY:-}" ] || { echo "try-windows.sh: DISPLAY names no X server (e.g. Xvfb :90 & DISPLAY=:90)" >&2; exit 2; }
[ -f build-win-release/bin/Lumaren.exe ] || ./scripts/build-windows.sh
command -v wine >/dev/null || ./scripts/install-deps.sh --windows
if [ "${LUMAREN_TRY_INSIDE:-}" != 1 ]; then
  LUMAREN_TRY_INSIDE=1 exec ./scripts/netns.sh "$0"
fi
prefix=build-win-release
./scripts/wine-prefix.sh "$prefix"
trap './scripts/wine-run.sh "$prefix/wine" wineserver -k 2>/dev/null || true' EXIT
./scripts/wine-run.sh "$prefix/wine" "$prefix/bin/Lumaren.exe" &
ctl=build-win/host/bin/lumaren-ctl
[ -x "$ctl" ] || ctl=build/bin/lumaren-ctl
echo "Lumaren.exe runs under Wine. This shell is in its private network; for example:"
echo "  $ctl discover"
echo "  $ctl send --all 'Hello|from|Linux'"
echo "Leave the shell (exit) to end it."
bash -i || true
