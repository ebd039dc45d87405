#!/usr/bin/env bash
# What Debian's LV2 tools (lilv-utils) see of the built bundle: lv2ls lists it, lv2info shows
# its name, its ports and that it reports latency.
set -u
# usage: lv2-tools.sh BUNDLE_FOLDER URI
export LV2_PATH=$(realpath "$1")
failures=0
expect() {
    if grep -q -F -- "$2" <<<"$1"; then echo "ok: $2"; else echo "MISSING: $2"; failures=$((failures + 1)); fi
}

listed=$(lv2ls 2>&1)
echo "$listed"
expect "$listed" "$2"

info=$(lv2info "$2" 2>&1)
echo "$info"
expect "$info" "Name:              KOV Plenth"
expect "$info" "Has latency:       yes"
for port in audio_in_1 audio_in_2 audio_out_1 audio_out_2 latency; do
    expect "$info" "Symbol:      $port"
done
if grep -q -i "error" <<<"$info$listed"; then echo "ERRORS reported"; failures=$((failures + 1)); fi
echo "$failures failed"
[ "$failures" -eq 0 ]
