#!/usr/bin/env bash
# Installs what is missing, builds the test build (AddressSanitizer,
# UndefinedBehaviorSanitizer, warnings as errors) and runs every test inside
# a private network namespace, so no test datagram can leave this machine.
# Then the same for the Windows build under Wine (scripts/test-windows.sh);
# LUMAREN_SKIP_WINDOWS=1 leaves it out for a quick local loop. Ends with one
# summary line per suite. Any arguments are handed to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

# Runs one suite, keeping ctest's own summary line for the end.
summaries=()
failed=0
run_suite() {
  local name=$1
  shift
  local log
  log=$(mktemp)
  local rc=0
  "$@" 2>&1 | tee "$log" || rc=$?
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests? failed out of' "$log" | tail -n 1 || true)
  rm -f "$log"
  [ -n "$summary" ] || summary="did not run to the end"
  [ "$rc" -eq 0 ] || failed=1
  summaries+=("$name suite: $summary (exit $rc)")
}

linux_suite() {
  ./scripts/install-deps.sh --tests
  cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug \
    -DLUMAREN_SANITIZE=ON -DLUMAREN_WERROR=ON -DLUMAREN_TESTS=ON >/dev/null
  cmake --build build-tests -j"$(nproc)"
  ./scripts/netns.sh ctest --test-dir build-tests --output-on-failure -j"$(nproc)" "$@"
}

run_suite Linux linux_suite "$@"
# The Windows step upgrades system packages when it installs Wine, so it
# comes after the Linux tests.
if [ "${LUMAREN_SKIP_WINDOWS:-}" != 1 ]; then
  run_suite Windows ./scripts/test-windows.sh "$@"
else
  summaries+=("Windows suite: skipped (LUMAREN_SKIP_WINDOWS=1)")
fi

printf '%s\n' "${summaries[@]}"
exit "$failed"
