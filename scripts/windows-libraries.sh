#!/usr/bin/env bash
# Cross-builds for Windows x64, from Debian's own sources, the static libraries the Windows
# builds need, into the folder given: libpng and libjpeg-turbo for JUCE's graphics;
# libsndfile with FLAC, Ogg Vorbis, Opus and MP3 (mpg123, LAME), TagLib and libsoxr for
# plenth-master. Each once: a library built before is kept. zlib comes from Debian's
# libz-mingw-w64-dev, CLI11 and UTF8-CPP (headers only) from libcli11-dev and libutfcpp-dev.
#   windows-libraries.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
prefix=$(realpath -m "$1")
sources="$prefix/sources"
toolchain=(-G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/windows/Toolchain.cmake" -DPLENTH_WINDOWS_PREFIX="$prefix"
           -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix"
           -DBUILD_SHARED_LIBS=OFF -DCMAKE_POLICY_DEFAULT_CMP0074=NEW -Wno-dev)

# the Debian source packages named, unpacked into the sources folder; each one's copyright
# file (its authors and licences, whole) kept in licences/ for what ships them
fetch() {
    rm -rf "$sources"
    mkdir -p "$sources" "$prefix/licences"
    local fetch_sources="$PWD/scripts/debian-sources.sh" package
    (cd "$sources" && bash "$fetch_sources" "$prefix/apt" "$@")
    for package in "$@"; do
        cp "$(unpacked "$package")debian/copyright" "$prefix/licences/$package.txt"
    done
}

# the folder a source package was unpacked into (its name and upstream version)
unpacked() { echo "$sources/$1"-[0-9]*/; }

built() { [ -f "$prefix/built/$1" ]; }
mark_built() { mkdir -p "$prefix/built" && touch "$prefix/built/$1"; }

# NAME SOURCE_FOLDER CMAKE_OPTIONS...: configured, built and installed into the prefix
cmake_library() {
    local name=$1 source=$2
    cmake -S "$source" -B "$sources/$name-build" "${toolchain[@]}" "${@:3}" >"$sources/$name.log" 2>&1 \
        || { tail -n 30 "$sources/$name.log"; exit 1; }
    cmake --build "$sources/$name-build" >>"$sources/$name.log" 2>&1 || { tail -n 30 "$sources/$name.log"; exit 1; }
    cmake --install "$sources/$name-build" >>"$sources/$name.log" 2>&1
}

# NAME SOURCE_FOLDER CONFIGURE_OPTIONS...: the same for a library built with its configure script
configure_library() {
    local name=$1 source=$2
    (cd "$source" && ./configure --host=x86_64-w64-mingw32 --prefix="$prefix" --disable-shared --enable-static \
         CC=x86_64-w64-mingw32-gcc-posix "${@:3}" && make -j"$(nproc)" && make install) >"$sources/$name.log" 2>&1 \
        || { tail -n 30 "$sources/$name.log"; exit 1; }
}

images() {
    fetch libpng1.6 libjpeg-turbo
    local jpeg png
    jpeg=$(unpacked libjpeg-turbo)
    cmake_library jpeg "$jpeg" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF
    # JUCE reads libjpeg's internals too. Its Windows jconfig.h leaves out "boolean" once the
    # Windows headers have declared it, but JUCE declares libjpeg within a namespace of its own,
    # where it must be declared again.
    cp "$jpeg/jpegint.h" "$prefix/include/"
    sed -i 's|^#ifndef __RPCNDR_H__.*|#if 1|' "$prefix/include/jconfig.h"

    png=$(unpacked libpng1.6)
    cmake_library png "$png" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
}

audio_files() {
    fetch libogg libvorbis opus flac mpg123 lame libsndfile taglib libsoxr
    local s=$sources
    cmake_library ogg "$(unpacked libogg)" -DINSTALL_DOCS=OFF -DBUILD_TESTING=OFF
    cmake_library vorbis "$(unpacked libvorbis)"
    # MinGW's stack protector needs a library of its own (libssp) that would have to be shipped;
    # Opus's release has no CMake files
    configure_library opus "$(unpacked opus)" --disable-stack-protector --disable-doc --disable-extra-programs
    cmake_library flac "$(unpacked flac)" -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
        -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_STACK_PROTECTOR=OFF -DWITH_OGG=ON
    cmake_library mpg123 "$(unpacked mpg123)ports/cmake" -DBUILD_LIBOUT123=OFF -DBUILD_PROGRAMS=OFF -DNETWORK=OFF
    configure_library lame "$(unpacked lame)" --disable-frontend --disable-decoder --disable-gtktest
    # libsndfile's own search for FLAC takes it for a DLL unless told otherwise
    echo 'add_compile_definitions(FLAC__NO_DLL)' > "$s/static-flac.cmake"
    cmake_library sndfile "$(unpacked libsndfile)" -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF \
        -DENABLE_EXTERNAL_LIBS=ON -DENABLE_MPEG=ON -DENABLE_CPACK=OFF -DINSTALL_MANPAGES=OFF -DENABLE_STATIC_RUNTIME=ON \
        -DCMAKE_PROJECT_INCLUDE="$s/static-flac.cmake"
    # Debian's TagLib takes UTF8-CPP (headers only) from libutfcpp-dev
    mkdir -p "$prefix/include"
    cp -r /usr/include/utf8cpp "$prefix/include/"
    cmake_library taglib "$(unpacked taglib)" -DWITH_ZLIB=ON -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DBUILD_BINDINGS=OFF \
        -DCMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES="$prefix/include/utf8cpp"
    cmake_library soxr "$(unpacked libsoxr)" -DBUILD_TESTS=OFF -DBUILD_EXAMPLES=OFF -DWITH_OPENMP=OFF \
        -DWITH_LSR_BINDINGS=OFF
    cp -r /usr/include/CLI "$prefix/include/"
    cp /usr/share/doc/libcli11-dev/copyright "$prefix/licences/cli11.txt"
    cp /usr/share/doc/libutfcpp-dev/copyright "$prefix/licences/utfcpp.txt"
}

# a folder from before each library was marked has the image libraries already
if [ -f "$prefix/lib/libpng16.a" ] && [ -f "$prefix/lib/libjpeg.a" ]; then mark_built images; fi
for set in images audio_files; do
    built "$set" && continue
    "$set"
    mark_built "$set"
done
rm -rf "$sources"
