#!/usr/bin/env bash
# Run by scripts/wine-check.sh, in its Wine and on its display: the installer as users meet it.
#  - Clicked through for all users, each page's picture taken into build-windows/look/.
#  - Installed again silently for all users over a bundle with a file of an older version in it:
#    nothing of that version is left.
#  - Silently for the current user only, plenth-master's folder added to the user's PATH: the
#    bundle in the user's VST3 folder, the CLAP in the user's CLAP folder, listed in the user's own list of programs and not the
#    machine's.
#  - The PATH (the machine's and the user's) keeps every entry it had through an install with
#    /ADDTOPATH and the uninstall: a PATH of a few entries gains the folder and loses it again,
#    one longer than the installer can hold is left exactly as it was, and an uninstall never
#    deletes the value.
# Each installed copy (the VST3, and the CLAP where one was built) is loaded by the Windows
# test host from where it went, and each uninstall must leave no file and no entry behind.
#   wine-installer-check.sh SETUP.exe VERSION HOST.exe
set -euo pipefail
setup=$1 version=$2 host=$3
drive=$WINEPREFIX/drive_c
bundle="KOV Plenth.vst3"
clap_name="KOV Plenth.clap"
built_clap="build-windows/Plenth_artefacts/Release/CLAP/$clap_name"
key='Software\Microsoft\Windows\CurrentVersion\Uninstall\KOV Plenth'
look=build-windows/look

# the installer's window, by its title, once it is shown
installer_window() {
    for _ in $(seq 100); do
        xdotool search --name "KOV Plenth $version Setup" 2>/dev/null | head -n 1 && return
        sleep 0.2
    done
    echo "the installer's window did not open" >&2
    return 1
}

picture_of_window() { # WINDOW FILE
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$1")"
    ffmpeg -v error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" -i "$DISPLAY+$X,$Y" \
           -frames:v 1 "$2"
}

installed_for_all_users() {
    for _ in $(seq 60); do
        wine reg query "HKLM\\$key" >/dev/null 2>&1 && return
        sleep 0.5
    done
    echo "the installer did not finish" >&2
    return 1
}

# Return takes each page's default button: Next, I Agree, Next, Install, then Finish once the
# files are in.
click_through() {
    wine "$setup" &
    local pid=$! page window
    for page in welcome licence who-for components finish; do
        window=$(installer_window)
        if [ "$page" = finish ]; then installed_for_all_users; fi
        sleep 1.5 # the page drawn
        picture_of_window "$window" "$look/installer-$page.png"
        xdotool key Return
    done
    wait "$pid"
    wineserver -w
    echo "the installer's pages: $look/installer-{welcome,licence,who-for,components,finish}.png"
}

# the uninstall entry in HIVE names VERSION, the bundle is in FOLDER and plenth-master in
# PROGRAM_FOLDER; the host loads that copy of the plug-in
check_installed() { # HIVE FOLDER PROGRAM_FOLDER
    local hive=$1 folder=$2 programs=$3 other=HKCU
    [ "$hive" = HKCU ] && other=HKLM
    [ -f "$folder/$bundle/Contents/x86_64-win/$bundle" ] || { echo "the installer did not put the VST3 into $folder"; exit 1; }
    wine reg query "$hive\\$key" /v DisplayVersion | tr -d '\r' | grep -q "$version" \
        || { echo "not in $hive's list of programs"; exit 1; }
    ! wine reg query "$other\\$key" >/dev/null 2>&1 || { echo "listed in $other's list of programs too"; exit 1; }
    wine "$programs/plenth-master.exe" --version | grep -q "plenth-master $version" \
        || { echo "plenth-master.exe is not in $programs"; exit 1; }
    echo "installed into $(winepath -w "$folder")\\$bundle and plenth-master.exe into $(winepath -w "$programs"), listed under $hive as KOV Plenth $version"
    PLENTH_VST3=$(winepath -w "$folder/$bundle/Contents/x86_64-win/$bundle") \
        wine "$host" --gtest_filter=WindowsHost.ReportsTheIdentityAndTheLatency
    wineserver -w
    [ -f "$built_clap" ] || return 0
    # the CLAP folder beside the VST3 folder, of the same users
    local clap_file
    clap_file="$(dirname "$folder")/CLAP/$clap_name"
    [ -f "$clap_file" ] || { echo "the installer did not put the CLAP into $(dirname "$folder")/CLAP"; exit 1; }
    echo "and the CLAP into $(winepath -w "$clap_file")"
    PLENTH_CLAP=$(winepath -w "$clap_file") wine "$host" --gtest_filter=ClapPlugin.OneDescriptorWithMonoAndStereoPorts
    wineserver -w
}

uninstall_leaves_nothing() { # UNINSTALLER
    wine "$1" /S
    wineserver -w # and the copy of itself the uninstaller runs from
    local left
    left=$(cd "$drive" && find . -ipath '*plenth*' -o -ipath '*kovarin*' | head -n 5)
    if [ -n "$left" ] || wine reg query "HKLM\\$key" >/dev/null 2>&1 || wine reg query "HKCU\\$key" >/dev/null 2>&1; then
        echo "the uninstaller left behind: ${left:-an entry in a list of programs}"
        exit 1
    fi
    echo "uninstalled: no file and no entry in a list of programs is left"
}

common="$drive/Program Files/Common Files/VST3"
machine_programs="$drive/Program Files/Kovarin/KOV Plenth"
echo "== The installer, clicked through for all users"
click_through
check_installed HKLM "$common" "$machine_programs"

machine_environment='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
path_of() { wine reg query "$1" /v Path 2>/dev/null | tr -d '\r' | sed -n 's/^ *Path *REG_[A-Z_]* *//p'; }
has_path() { wine reg query "$1" /v Path >/dev/null 2>&1; }
set_path() { wine reg add "$1" /v Path /t REG_EXPAND_SZ /d "$2" /f >/dev/null 2>&1; }
expect_path() { # KEY EXPECTED WHAT
    [ "$(path_of "$1")" = "$2" ] || { echo "$3: the PATH is '$(path_of "$1")', not '$2'"; exit 1; }
    has_path "$1" || { echo "$3: the PATH is gone"; exit 1; }
}

echo "== Installed again, silently for all users with plenth-master on the machine's PATH, over an older version's bundle"
machine_path=$(path_of "$machine_environment")
touch "$common/$bundle/Contents/Resources/from-an-older-version.txt"
wine "$setup" /S /ALLUSERS /ADDTOPATH
wineserver -w
[ ! -e "$common/$bundle/Contents/Resources/from-an-older-version.txt" ] \
    || { echo "the older version's file is still in the bundle"; exit 1; }
check_installed HKLM "$common" "$machine_programs"
expect_path "$machine_environment" "$machine_path;C:\Program Files\Kovarin\KOV Plenth" "installed for all users"
echo "the machine's PATH kept its $(tr ';' '\n' <<<"$machine_path" | wc -l) entries and gained the program's folder"
uninstall_leaves_nothing 'C:\Program Files\Kovarin\KOV Plenth\Uninstall.exe'
expect_path "$machine_environment" "$machine_path" "uninstalled for all users"
echo "the machine's PATH is as it was"

user_programs=$(winepath -u "$(wine cmd /c echo '%LOCALAPPDATA%' | tr -d '\r')")/Programs
programs_folder=$(winepath -w "$user_programs/Kovarin/KOV Plenth")
user_install() { # PATH_BEFORE
    if [ -n "$1" ]; then set_path 'HKCU\Environment' "$1"; else wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1 || true; fi
    wine "$setup" /S /currentuser /ADDTOPATH
    wineserver -w
    check_installed HKCU "$user_programs/Common/VST3" "$user_programs/Kovarin/KOV Plenth"
}

echo "== Silently for the current user only, plenth-master on a PATH of a few entries, on none, and on one too long to change"
few='C:\Tools;C:\Program Files\Some Tool\bin;%USERPROFILE%\bin'
user_install "$few"
expect_path 'HKCU\Environment' "$few;$programs_folder" "installed for the current user"
uninstall_leaves_nothing "$programs_folder\\Uninstall.exe"
expect_path 'HKCU\Environment' "$few" "uninstalled for the current user"
echo "a PATH of a few entries gained the program's folder and lost it again, every other entry as it was"

user_install ""
expect_path 'HKCU\Environment' "$programs_folder" "installed for the current user on no PATH"
uninstall_leaves_nothing "$programs_folder\\Uninstall.exe"
expect_path 'HKCU\Environment' "" "uninstalled for the current user"
echo "no PATH: made with the program's folder, emptied again by the uninstall and not deleted"

long=$(for i in $(seq -w 1 60); do printf 'C:\\Tools\\a folder of tools number %s;' "$i"; done)
long=${long%;}
user_install "$long"
expect_path 'HKCU\Environment' "$long" "installed over a PATH of ${#long} characters"
uninstall_leaves_nothing "$programs_folder\\Uninstall.exe"
expect_path 'HKCU\Environment' "$long" "uninstalled over a PATH of ${#long} characters"
echo "a PATH of ${#long} characters, more than the installer can hold, is left exactly as it was"
wine reg delete 'HKCU\Environment' /v Path /f >/dev/null 2>&1
