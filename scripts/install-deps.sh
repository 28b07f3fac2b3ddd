#!/usr/bin/env bash
# Installs what Lumaren needs to build and run, from Debian's packages.
# Quick when everything is there: it asks dpkg first and runs apt-get only
# for what is missing.
#   install-deps.sh [--tests | --windows-build | --windows | --fuzz]
set -euo pipefail

# libx11-dev, libxss-dev, libxext-dev: the display check and, for keep-awake
# on a bare X server, the screen saver's suspension (XSS) and DPMS.
packages=(g++ cmake make pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev
          libpugixml-dev libzip-dev fonts-liberation libx11-dev libxss-dev libxext-dev)
if [ "${1:-}" = "--tests" ]; then
  # The desk tests: an X server of their own with and without a window
  # manager, the pointer and keys driven by xdotool, private D-Bus buses,
  # and the desktop entry's validator.
  packages+=(libgtest-dev libgmock-dev iproute2 util-linux unzip
             xvfb openbox xdotool dbus-daemon desktop-file-utils man-db)
fi
if [ "${1:-}" = "--windows-build" ] || [ "${1:-}" = "--windows" ]; then
  # The Windows program: the cross compiler, the mingw zlib, GoogleTest's
  # sources and apt's source tools for pugixml and libzip (scripts/win-deps.sh).
  windows=(cmake make ccache g++-mingw-w64-i686-posix binutils-mingw-w64-i686 libz-mingw-w64-dev
           googletest dpkg-dev)
  if [ "$1" = "--windows-build" ]; then
    packages=("${windows[@]}")
  else
    # The Windows suite besides: 32-bit Wine, the namespace's tools, and for
    # the end-to-end test an X server, screenshots and the Linux lumaren-ctl
    # (the Linux packages above).
    packages+=("${windows[@]}" iproute2 util-linux wine wine32:i386 fonts-wine xvfb xdotool imagemagick)
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
      [ "$(id -u)" = 0 ] || { echo "Need root to add the i386 architecture for Wine" >&2; exit 1; }
      dpkg --add-architecture i386
    fi
  fi
fi
if [ "${1:-}" = "--fuzz" ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
  [ "$status" = installed ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [ "$(id -u)" != 0 ]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
