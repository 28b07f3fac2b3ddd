#!/usr/bin/env bash
# Builds the Windows program, Lumaren.exe (32-bit, Release, runs on Windows
# Vista to 10 and imports only system DLLs), and packs it with a short
# README into dist/Lumaren-<version>-win32.zip. Installs the cross compiler
# when missing; the libraries are built once into build-win-release/deps.
# The map of the program's addresses, which turns the module+offset lines of
# a bug report into functions, goes beside the zip.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh --windows-build
build=build-win-release
./scripts/win-deps.sh "$build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release \
  -DLUMAREN_TESTS=OFF -DLUMAREN_WERROR=ON -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
cmake --build "$build" -j"$(nproc)" --target lumaren
exe="$build/bin/Lumaren.exe"
tests/imports/check-imports.sh i686-w64-mingw32-objdump "$exe"

version=$(sed -n 's/^project(Lumaren VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
name="Lumaren-$version-win32"
stage="$build/dist/$name"
rm -rf "$build/dist"
mkdir -p "$stage" dist
i686-w64-mingw32-strip -o "$stage/Lumaren.exe" "$exe"
sed "s/@VERSION@/$version/" dist/README-windows.txt | sed 's/$/\r/' >"$stage/README.txt"
rm -f "dist/$name.zip"
(cd "$build/dist" && cmake -E tar cf "../../dist/$name.zip" --format=zip "$name")
cp "$build/bin/Lumaren.map" "dist/$name.map"
echo "dist/$name.zip"
