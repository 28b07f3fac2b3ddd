#!/usr/bin/env bash
# Builds the Windows build's libraries into BUILD/deps (static, i686):
# pugixml and libzip from Debian's sources, GoogleTest from
# /usr/src/googletest. zlib is Debian's libz-mingw-w64-dev. Quick when the
# prefix is there already: the build folder is the cache.
#   win-deps.sh BUILD
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: win-deps.sh BUILD" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
build=$(mkdir -p "$1" && cd "$1" && pwd)
deps="$build/deps"
prefix="$deps/prefix"
stamp="$prefix/.complete"
[ -f "$stamp" ] && exit 0

toolchain="$root/cmake/mingw-i686.cmake"
src="$deps/src"
rm -rf "$src" "$prefix"
mkdir -p "$src/apt/lists/partial" "$src/apt/sources" "$src/apt/cache/archives/partial" "$prefix"

# A private deb-src list, package lists and cache beside the system's own:
# the system's apt configuration and state stay as they are.
if [ -f /etc/apt/sources.list.d/debian.sources ]; then
  awk '/^Types:/ {print "Types: deb-src"; next} {print}' \
    /etc/apt/sources.list.d/debian.sources > "$src/apt/sources/debian.sources"
else
  sed -n 's/^deb \(.*\)/deb-src \1/p' /etc/apt/sources.list > "$src/apt/sources/debian.list"
fi
apt_private=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$src/apt/sources"
             -o "Dir::State::Lists=$src/apt/lists" -o "Dir::Cache=$src/apt/cache" -o Debug::NoLocking=1)
apt-get "${apt_private[@]}" update -qq
(cd "$src" && apt-get "${apt_private[@]}" source -qq --download-only pugixml libzip)
for dsc in "$src"/pugixml_*.dsc "$src"/libzip_*.dsc; do
  (cd "$src" && dpkg-source --no-check -x "$dsc" >/dev/null)
done

cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
             -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF
             -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
jobs=$(nproc)

cmake -S "$(ls -d "$src"/pugixml-*/)" -B "$src/build-pugixml" "${cmake_cross[@]}" >/dev/null
cmake --build "$src/build-pugixml" -j"$jobs" --target install >/dev/null

zlib=/usr/i686-w64-mingw32/lib/libz.a
cmake -S "$(ls -d "$src"/libzip-*/)" -B "$src/build-libzip" "${cmake_cross[@]}" \
  -DZLIB_LIBRARY="$zlib" -DZLIB_INCLUDE_DIR=/usr/i686-w64-mingw32/include \
  -DENABLE_COMMONCRYPTO=OFF -DENABLE_GNUTLS=OFF -DENABLE_MBEDTLS=OFF -DENABLE_OPENSSL=OFF \
  -DENABLE_WINDOWS_CRYPTO=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
  -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF >/dev/null
cmake --build "$src/build-libzip" -j"$jobs" --target install >/dev/null

cmake -S /usr/src/googletest -B "$src/build-googletest" "${cmake_cross[@]}" \
  -Dgtest_disable_pthreads=OFF >/dev/null
cmake --build "$src/build-googletest" -j"$jobs" --target install >/dev/null

rm -rf "$src"
touch "$stamp"
