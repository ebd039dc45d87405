#!/usr/bin/env bash
# Fetches the CLAP headers, once, into the folder given: Debian has no CLAP SDK package, but the
# source package of Qtractor, a CLAP host in Debian 12, carries CLAP 1.1.6's include/ whole (MIT
# licence). It comes from the archives this machine's apt installs from, through the source
# list of scripts/debian-sources.sh; nothing under /etc/apt is written. Prints the headers'
# include folder, or, where the machine's sources give no source packages (or
# PLENTH_SKIP_CLAP=1 says so on purpose), nothing but one line on standard error: everything
# else builds without the CLAP.
#   clap-headers.sh FOLDER
set -euo pipefail
cd "$(dirname "$0")/.."
folder=$(realpath -m "$1")
include="$folder/include"

if [ "${PLENTH_SKIP_CLAP:-0}" = "1" ]; then
    echo "PLENTH_SKIP_CLAP=1: the CLAP is left out" >&2
    exit 0
fi
if [ ! -f "$include/clap/clap.h" ]; then
    sources="$folder/sources"
    rm -rf "$sources"
    mkdir -p "$sources"
    fetch_sources="$PWD/scripts/debian-sources.sh"
    if ! (cd "$sources" && bash "$fetch_sources" "$folder/apt" qtractor) >"$folder/fetch.log" 2>&1; then
        echo "No CLAP: this machine's apt sources give no source package of qtractor, whose CLAP headers it would be built with (see $folder/fetch.log)" >&2
        exit 0
    fi
    clap=$(echo "$sources"/qtractor-*/src/clap)
    rm -rf "$include"
    mkdir -p "$include"
    cp -r "$clap/include/clap" "$include/"
    cp "$clap/LICENSE" "$folder/LICENSE-CLAP.txt"
    rm -rf "$sources"
fi
echo "$include"
