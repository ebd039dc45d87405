#!/usr/bin/env bash
# Loads the bundle with Ardour's VST3 scanner, as the DAW does, and checks what it reports.
set -u
# usage: ardour-scan.sh SCANNER BUNDLE VERSION
scanner=$1
bundle=$(realpath "$2")
report=$(LD_LIBRARY_PATH="$(dirname "$scanner")" timeout 120 "$scanner" -v -f "$bundle" 2>&1)
echo "$report"

info=$(grep -o '<VST3Info [^>]*>' <<<"$report")
failures=0
expect() {
    if grep -q -F -- "$1" <<<"$info"; then echo "ok: $1"; else echo "MISSING: $1"; failures=$((failures + 1)); fi
}
expect 'name="KOV Plenth"'
expect 'vendor="Kovarin"'
expect 'category="Fx|Mastering"'
expect "version=\"$3\""
expect 'n_inputs="2"'
expect 'n_outputs="2"'
expect 'n_midi_inputs="0"'
expect 'n_midi_outputs="0"'
echo "$((8 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
