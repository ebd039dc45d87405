#!/usr/bin/env bash
# Loads the CLAP with Qtractor's plug-in scanner, as Qtractor does when it looks for plug-ins,
# and checks the line it lists: the name, two audio channels in and out, no MIDI, a window
# and a state.
set -u
# usage: qtractor-scan.sh SCANNER FILE
file=$(realpath "$2")
listed=$(echo "CLAP:$file" | timeout 120 "$1" 2>&1)
echo "$listed"
# CLAP|name|audio in:out|MIDI in:out|controls in:out|flags|file|index|id
IFS='|' read -r kind name audio midi _ flags listedFile index _ <<<"$(grep '^CLAP|' <<<"$listed")"
failures=0
expect() { # WHAT SEEN WANTED
    if [ "$2" = "$3" ]; then echo "ok: $1 $2"; else echo "WRONG: $1 is '$2', not '$3'"; failures=$((failures + 1)); fi
}
expect kind "${kind:-}" CLAP
expect name "${name:-}" "KOV Plenth"
expect "audio in:out" "${audio:-}" 2:2
expect "MIDI in:out" "${midi:-}" 0:0
expect flags "${flags:-}" GUI,EXT,RT
expect file "${listedFile:-}" "$file"
expect index "${index:-}" 0
echo "$((7 - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
