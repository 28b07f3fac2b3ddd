#!/usr/bin/env bash
# Runs one Windows test executable under Wine for ctest (the build's
# CMAKE_CROSSCOMPILING_EMULATOR). Wine 8.0 itself sometimes dies from
# SIGSEGV as a process ends, about once in 300 starts, after the program
# has finished; such a run is made once more, its output dropped. A crash of
# the program itself is a Windows exception and ends with its code, never
# with Unix signal 11, so it is not retried.
#   wine-test.sh WINEDIR PROGRAM [ARG...]
set -uo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  "$here/wine-run.sh" "$@" >"$out" 2>"$err" </dev/null
  rc=$?
  if [ "$rc" -eq 139 ] && [ "$attempt" -eq 1 ]; then
    echo "wine-test.sh: Wine died from SIGSEGV; running $2 once more" >&2
    continue
  fi
  break
done
cat "$out"
cat "$err" >&2
exit "$rc"
