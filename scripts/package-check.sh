#!/usr/bin/env bash
# Installs the Debian package built by scripts/package.sh into a clean Debian 12 root, as a
# user would, and checks it there: apt pulls its dependencies, lv2ls lists the LV2 from
# /usr/lib/lv2, Ardour's VST3 scanner loads the VST3 from /usr/lib/vst3, Qtractor's scanner
# lists the CLAP from /usr/lib/clap, plenth-master
# --help and its man page work, and removing the package leaves nothing of it behind.
# Slow (debootstrap and Ardour over the network), so not part of CI.
# Usage, as root: bash scripts/package-check.sh [ROOT_DIR]
set -euo pipefail
cd "$(dirname "$0")/.."
deb=$(ls dist/kov-plenth_*_amd64.deb 2>/dev/null | tail -1) || true
[ -n "$deb" ] || { echo "no package in dist/: run bash scripts/package.sh first"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)

source scripts/clean-root.sh
clean_root "${1:-/tmp/plenth-package-root}"
cp "$deb" "$root/tmp/"
cp tests/Processor/ardour-scan.sh tests/Clap/qtractor-scan.sh "$root/tmp/"

step() { echo; echo "== $1"; }

step "apt-get install ./$(basename "$deb") in the clean root"
in_root "apt-get update -qq && apt-get install -y --no-install-recommends /tmp/$(basename "$deb")"

step "plenth-master --help and --version"
in_root "plenth-master --help | head -3 && plenth-master --version"

step "the tools that check it: lilv-utils, man-db, Ardour and Qtractor"
in_root "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends lilv-utils man-db ardour qtractor >/dev/null"

step "lv2ls lists the plug-in from /usr/lib/lv2"
in_root "lv2ls | grep -x 'https://kovarin.example/plugins/plenth' && lv2info https://kovarin.example/plugins/plenth | grep -E '^\s+(Name|Bundle):'"

step "Ardour's VST3 scanner loads it from /usr/lib/vst3"
in_root "bash /tmp/ardour-scan.sh /usr/lib/ardour7/ardour-vst3-scanner '/usr/lib/vst3/KOV Plenth.vst3' $version | tail -9"

step "Qtractor's plug-in scanner lists the CLAP from /usr/lib/clap"
in_root "bash /tmp/qtractor-scan.sh /usr/lib/x86_64-linux-gnu/qtractor/qtractor_plugin_scan '/usr/lib/clap/KOV Plenth.clap'"

step "man plenth-master"
in_root "man -P cat plenth-master 2>/dev/null | head -12"

step "apt-get purge kov-plenth leaves nothing behind"
in_root "dpkg -L kov-plenth > /tmp/installed.txt && apt-get purge -y -qq kov-plenth >/dev/null"
in_root '
    left=0
    while read -r path; do
        [ -e "$path" ] || continue
        # a folder others share, such as /usr/lib/lv2, stays while another package owns it
        if [ -d "$path" ] && dpkg -S "$path" >/dev/null 2>&1; then continue; fi
        [ "$path" = "/." ] && continue
        echo "left behind: $path"; left=1
    done < /tmp/installed.txt
    # man keeps the page it formatted above in its own cache, /var/cache/man, which its
    # daily job empties of pages not read for a week: man-db'"'"'s, not the package'"'"'s
    find /var/cache/man -iname "*plenth*" -printf "in man-db'"'"'s cache, not the package'"'"'s: %p\n"
    strays=$(find / -xdev \( -path /tmp -o -path /var/cache/man \) -prune -o -iname "*plenth*" -print)
    [ -z "$strays" ] || { echo "left behind: $strays"; left=1; }
    [ $left -eq 0 ] && echo "nothing left behind"
    exit $left'
echo
echo "== the package passed in a clean root"
