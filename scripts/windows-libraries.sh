#!/usr/bin/env bash
# Cross-builds the image libraries JUCE's graphics need (libpng and libjpeg-turbo) for Windows
# x64 from Debian's own sources, into the folder given (once: a folder that has them is kept).
# zlib comes from Debian's libz-mingw-w64-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "$1")
[ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ] && exit 0

sources="$prefix/sources"
rm -rf "$sources"
mkdir -p "$sources"
fetch_sources="$PWD/scripts/debian-sources.sh"
(cd "$sources" && bash "$fetch_sources" "$prefix/apt" libpng1.6 libjpeg-turbo)
toolchain=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows/Toolchain.cmake" -DPLENTH_WINDOWS_PREFIX="$prefix"
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix")

jpeg=$(echo "$sources"/libjpeg-turbo-*/)
cmake -S "$jpeg" -B "$sources/jpeg-build" "${toolchain[@]}" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
      -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF -Wno-dev >/dev/null
cmake --build "$sources/jpeg-build" >/dev/null
cmake --install "$sources/jpeg-build" >/dev/null
# JUCE reads libjpeg's internals too. Its Windows jconfig.h leaves out "boolean" once the
# Windows headers have declared it, but JUCE declares libjpeg within a namespace of its own,
# where it must be declared again.
cp "$jpeg/jpegint.h" "$prefix/include/"
sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1|' "$prefix/include/jconfig.h"

png=$(echo "$sources"/libpng1.6-*/)
cmake -S "$png" -B "$sources/png-build" "${toolchain[@]}" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
      -DPNG_EXECUTABLES=OFF -Wno-dev >/dev/null
cmake --build "$sources/png-build" >/dev/null
cmake --install "$sources/png-build" >/dev/null
rm -rf "$sources"
