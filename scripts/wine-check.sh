#!/usr/bin/env bash
# Run by scripts/test-windows.sh on a display of Xvfb's: the Windows test host under Wine
# against the built VST3 and CLAP, taking the picture of the garden window from the X server while the
# host holds it open (one taken inside the host is black: the plug-in draws into a child window
# of its own); then plenth-master.exe (scripts/wine-master-check.sh) and the installer
# (scripts/wine-installer-check.sh). Nothing outside the
# project is changed: Wine's menu builder, which would put the Windows programs' shortcuts
# and file types into the user's desktop menus, is kept from running.
#   wine-check.sh DLL CHECK_DIR SETUP.exe VERSION
set -euo pipefail
dll=$1 check=$2 setup=$3 version=$4
host=build-windows/plenth_windows_tests.exe

# A Wine of our own, made afresh: no dialogue asks for Mono or Gecko, and no earlier run's
# installation is left in it.
export WINEPREFIX="$PWD/build-windows/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
rm -rf "$WINEPREFIX"
menus_and_file_types() {
    local folder
    for folder in "$HOME/.local/share/applications" "$HOME/.local/share/mime" "$HOME/.local/share/icons" \
                  "$HOME/.local/share/desktop-directories" "$HOME/.config/menus"; do
        if [ -d "$folder" ]; then find "$folder" -printf '%p %s %T@\n'; fi
    done | sort
}
menus_and_file_types > "$check/home-before"
# Wine's server keeps its socket in a folder named for the prefix's device and inode, under a
# folder of its own in /tmp. A prefix made afresh each run is a new inode, so its folder is
# removed when the run ends.
stop_wine() {
    wineserver -k 2>/dev/null || true
    [ -d "$WINEPREFIX" ] || return 0
    local server folder
    server=$(printf 'server-%x-%x' "$(stat -c %d "$WINEPREFIX")" "$(stat -c %i "$WINEPREFIX")")
    for folder in "${TMPDIR:-/tmp}"/wine-*/"$server"; do
        [ -d "$folder" ] || continue
        rm -rf "$folder"
        rmdir "$(dirname "$folder")" 2>/dev/null || true
    done
}
trap stop_wine EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
export PLENTH_CHECK_DIR PLENTH_VST3 PLENTH_CLAP
PLENTH_CHECK_DIR=$(winepath -w "$check")
PLENTH_VST3=$(winepath -w "$dll")
clap="build-windows/Plenth_artefacts/Release/CLAP/KOV Plenth.clap"
PLENTH_CLAP=$( [ ! -f "$clap" ] || winepath -w "$clap")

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

echo "== plenth-master.exe"
bash scripts/wine-master-check.sh build-windows/plenth-master.exe "$check"

bash scripts/wine-installer-check.sh "$setup" "$version" "$host"

# what Wine would have added to the user's menus and file types
if ! diff -u "$check/home-before" <(menus_and_file_types); then
    echo "Wine changed the user's menus or file types (above)"
    exit 1
fi
echo "the user's menus and file types are as they were"
