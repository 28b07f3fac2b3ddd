#!/usr/bin/env bash
# The Windows suite: installs the cross compiler and Wine when missing,
# builds the libraries once into build-win/deps, builds the Windows test
# executables (32-bit, warnings as errors) and runs them under Wine through
# ctest, all inside one private network namespace: Wine's server, which owns
# the sockets, must never see a real network. Any arguments go to ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --windows
build=build-win
./scripts/win-deps.sh "$build"
# The Linux lumaren-ctl drives Lumaren.exe in the end-to-end test.
host="$build/host"
cmake -S . -B "$host" -DCMAKE_BUILD_TYPE=Release -DLUMAREN_TESTS=OFF -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$host" -j"$(nproc)" --target lumaren-ctl
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Debug \
  -DLUMAREN_WERROR=ON -DLUMAREN_TESTS=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DLUMAREN_HOST_CTL="$PWD/$host/bin/lumaren-ctl" >/dev/null
cmake --build "$build" -j"$(nproc)" --target windows_tests
exec ./scripts/netns.sh ./scripts/wine-ctest.sh "$build" --output-on-failure -j"$(nproc)" "$@"
