#!/usr/bin/env bash
# Run by scripts/test-windows.sh on a display of Xvfb's: the Windows test host under Wine
# against the built VST3, taking the picture of the garden window from the X server while the
# host holds it open (one taken inside the host is black: the plug-in draws into a child window
# of its own); then the installer: a silent install, the installed copy loaded, a silent
# uninstall that must leave nothing behind.
#   wine-check.sh DLL CHECK_DIR SETUP.exe VERSION
set -euo pipefail
dll=$1 check=$2 setup=$3 version=$4
host=build-windows/plenth_windows_tests.exe

# A Wine of our own, made afresh: no dialogue asks for Mono or Gecko, and no earlier run's
# installation is left in it.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
export PLENTH_CHECK_DIR PLENTH_VST3
PLENTH_CHECK_DIR=$(winepath -w "$check")
PLENTH_VST3=$(winepath -w "$dll")

wine "$host" &
pid=$!
while [ ! -f "$check/editor-open" ] && kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
done
if [ -f "$check/editor-open" ]; then
    mkdir -p build-windows/look
    ffmpeg -v error -y -f x11grab -video_size 1100x720 -i "$DISPLAY+0,0" -frames:v 1 build-windows/look/windows-garden.png
    touch "$check/editor-seen"
    echo "the garden window's picture: build-windows/look/windows-garden.png"
fi
wait "$pid"
wineserver -w

echo "== The installer"
common="$WINEPREFIX/drive_c/Program Files/Common Files/VST3"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\KOV Plenth'
wine "$setup" /S
wineserver -w
installed="$common/KOV Plenth.vst3/Contents/x86_64-win/KOV Plenth.vst3"
[ -f "$installed" ] || { echo "the installer did not put the VST3 into $common"; exit 1; }
echo "installed: $(cd "$WINEPREFIX/drive_c" && find "Program Files" -ipath '*plenth*' -type f | sort | tr '\n' ';')"
wine reg query "$key" /v DisplayVersion | tr -d '\r' | grep -q "$version" || { echo "not in Windows' list of programs"; exit 1; }
echo "listed in Windows' list of programs as KOV Plenth $version"
PLENTH_VST3=$(winepath -w "$installed") wine "$host" --gtest_filter=WindowsHost.ReportsTheIdentityAndTheLatency
wineserver -w
wine "C:\\Program Files\\Kovarin\\KOV Plenth\\Uninstall.exe" /S
wineserver -w
left=$(cd "$WINEPREFIX/drive_c" && find . -ipath '*plenth*' -o -ipath '*kovarin*' | head -n 5)
if [ -n "$left" ] || wine reg query "$key" >/dev/null 2>&1; then
    echo "the uninstaller left behind: ${left:-the entry in the list of programs}"
    exit 1
fi
echo "uninstalled: no file and no entry in the list of programs is left"
