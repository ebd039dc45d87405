#!/usr/bin/env bash
# Cross-builds KOV Plenth for Windows x64 on Debian 12: sets up what it needs, builds the VST3,
# the CLAP (where Debian's sources give its headers), plenth-master.exe (and the Windows test
# host) in Release into build-windows/, then writes into dist/ a zip of them with the licences
# and an installer made with NSIS.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1

bash scripts/windows-libraries.sh build-windows/libraries
clap_include=$(bash scripts/clap-headers.sh build/clap)
cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/windows/Toolchain.cmake \
      -DPLENTH_WINDOWS_PREFIX="$PWD/build-windows/libraries" -DCMAKE_BUILD_TYPE=Release -DPLENTH_CLAP_INCLUDE="$clap_include" \
      -DPLENTH_TESTS=OFF -DPLENTH_TOOLS=ON -DPLENTH_BENCHMARKS=OFF -DPLENTH_INSTALL_PLUGIN=OFF \
      -DPLENTH_WINDOWS_TESTS=ON >/dev/null
targets=(Plenth_VST3 plenth_windows_tests plenth-master)
[ -z "$clap_include" ] || targets+=(Plenth_CLAP)
cmake --build build-windows --target "${targets[@]}"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
artefacts=build-windows/Plenth_artefacts/Release/VST3
dll="$artefacts/KOV Plenth.vst3/Contents/x86_64-win/KOV Plenth.vst3"
master=build-windows/plenth-master.exe
clap="build-windows/Plenth_artefacts/Release/CLAP/KOV Plenth.clap"
x86_64-w64-mingw32-strip --strip-unneeded "$dll" "$master"
clap_option=()
if [ -n "$clap_include" ]; then
    x86_64-w64-mingw32-strip --strip-unneeded "$clap"
    clap_option=(-DCLAP="$PWD/$clap")
fi

mkdir -p dist
zip="dist/KOV-Plenth-$version-windows-x64.zip"
rm -f "$zip"
(cd "$artefacts" && zip -qr -X "$OLDPWD/$zip" "KOV Plenth.vst3")
zip -qj -X "$zip" "$master" LICENSE THIRD-PARTY-NOTICES.md
[ -z "$clap_include" ] || zip -qj -X "$zip" "$clap"
(cd build-windows/libraries && zip -qr -X "$OLDPWD/$zip" licences)
bash scripts/windows-artwork.sh build-windows/artwork
makensis -V2 -DVERSION="$version" -DBUNDLE="$PWD/$artefacts/KOV Plenth.vst3" "${clap_option[@]}" -DLICENCE="$PWD/LICENSE" \
         -DARTWORK="$PWD/build-windows/artwork" -DMASTER="$PWD/$master" -DNOTICES="$PWD/THIRD-PARTY-NOTICES.md" \
         -DLICENCES="$PWD/build-windows/libraries/licences" \
         -DOUTFILE="$PWD/dist/KOV-Plenth-$version-windows-x64-setup.exe" packaging/windows/installer.nsi
echo "KOV Plenth for Windows: $zip and dist/KOV-Plenth-$version-windows-x64-setup.exe"
