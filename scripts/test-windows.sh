#!/usr/bin/env bash
# The Windows VST3 under Wine, after the Linux build (build/) has been made: builds it, runs the
# Windows test host against the build (the garden window shown under Xvfb, its picture taken
# from the X server into build-windows/look/), then installs it with the installer, loads the
# installed copy, and uninstalls it, checking that nothing is left behind.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build-windows.sh

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)
dll="build-windows/Plenth_artefacts/Release/VST3/KOV Plenth.vst3/Contents/x86_64-win/KOV Plenth.vst3"
check=build-windows/check
rm -rf "$check" build-windows/look
mkdir -p "$check" build-windows/look

echo "== What the Linux build makes of the demo song, to compare with"
build/plenth-demo-song "$check/song.wav" 30 >/dev/null
sox "$check/song.wav" -e floating-point -b 32 "$check/demo-song.wav" # both builds read floats exactly
for seed in streaming balanced club; do
    build/plenth-master --force -j 1 --seed "$seed" -o "$check" "$check/demo-song.wav" >/dev/null 2>&1
done
cp tests/Processor/states/previous-version.state "$check/"

echo "== The Windows test host and the installer under Wine, on a display of Xvfb's"
# Wine's own processes start with the display they first see, so all of Wine runs on one.
xvfb-run -a -s "-screen 0 1280x800x24" bash scripts/wine-check.sh "$dll" "$check" "dist/KOV-Plenth-$version-windows-x64-setup.exe" "$version"
