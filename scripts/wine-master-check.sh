#!/usr/bin/env bash
# Run by scripts/wine-check.sh, in its Wine: plenth-master.exe as a Windows user runs it.
#  - It imports nothing but Windows' own DLLs (it is one file to copy anywhere).
#  - --version and --help print.
#  - It masters the demo song at each seed to the same samples as the Linux build.
#  - A FLAC with a name no code page holds, tags and cover art comes out as a FLAC with them.
#   wine-master-check.sh MASTER.exe CHECK_DIR
set -euo pipefail
master=$1 check=$2
out="$check/windows-master"
rm -rf "$out"
mkdir -p "$out"

system32="$WINEPREFIX/drive_c/windows/system32"
for dll in $(x86_64-w64-mingw32-objdump -p "$master" | sed -n 's/^\s*DLL Name: //p'); do
    [ -n "$(find "$system32" -maxdepth 1 -iname "$dll")" ] || { echo "plenth-master.exe needs $dll, which Windows does not have"; exit 1; }
done
echo "plenth-master.exe imports only Windows' own DLLs: $(x86_64-w64-mingw32-objdump -p "$master" | sed -n 's/^\s*DLL Name: //p' | tr '\n' ' ')"

wine "$master" --version | tr -d '\r' | grep -qx "plenth-master $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build-windows/CMakeCache.txt)" \
    || { echo "plenth-master.exe --version does not print its version"; exit 1; }
wine "$master" --help | tr -d '\r' | grep -q "^Usage: plenth-master" || { echo "plenth-master.exe --help prints no usage"; exit 1; }
echo "plenth-master.exe prints its version and its usage"

# the same samples: libsndfile stamps each WAV's peak chunk with the time it was written
samples() { ffmpeg -v error -i "$1" -f f32le -; }
for seed in streaming balanced club; do
    wine "$master" -j 1 --seed "$seed" -o "$(winepath -w "$out")" "$(winepath -w "$check/demo-song.wav")" >/dev/null 2>&1
    cmp -s <(samples "$check/demo-song.plenth-$seed.wav") <(samples "$out/demo-song.plenth-$seed.wav") \
        || { echo "plenth-master.exe masters the demo song at $seed differently from the Linux build"; exit 1; }
done
echo "plenth-master.exe masters the demo song at each seed to the Linux build's samples"

name="Ünïcode Ärtist — Song"
ffmpeg -v error -f lavfi -i "color=c=0xe0673f:s=64x64" -frames:v 1 "$out/cover.png"
ffmpeg -v error -t 10 -i "$check/demo-song.wav" -i "$out/cover.png" -map 0:a -map 1 -c:a flac -c:v png \
       -disposition:v attached_pic -metadata title="Sóng — ÜÑÏ" -metadata artist="Ünïcode Ärtist" "$out/$name.flac"
wine "$master" --format same "$(winepath -w "$out/$name.flac")" >/dev/null 2>&1
mastered="$out/$name.plenth-streaming.flac"
[ -f "$mastered" ] || { echo "plenth-master.exe did not write $mastered"; exit 1; }
described=$(ffprobe -v error -show_entries format_tags=title,artist:stream=codec_name -of compact "$mastered")
for expected in "codec_name=flac" "codec_name=png" "title=Sóng — ÜÑÏ" "artist=Ünïcode Ärtist"; do
    grep -qiF "$expected" <<<"$described" || { echo "the master of $name.flac lacks $expected: $described"; exit 1; }
done
echo "plenth-master.exe masters $name.flac into a FLAC with its title, artist and cover"

# What it is given stays unharmed, as on Linux, on a disk that does not tell upper from lower
# case: each case in a fresh folder, every file's bytes compared before and after; only what a
# case names may be new.
hazards() { # FOLDER
    rm -rf "$1"
    mkdir -p "$1/a" "$1/b"
    for name in a.wav b.wav b.plenth-streaming.wav a/Song.wav; do sox -n -r 48000 -c 2 -b 32 -e floating-point "$1/$name" synth 1 pinknoise vol 0.3; done
    sox -n -r 48000 -c 2 -b 32 -e floating-point "$1/b/song.wav" synth 2 pinknoise vol 0.3
    sox -n -r 48000 -c 2 -b 16 "$1/cut.wav" synth 2 pinknoise vol 0.3
    sox -n -r 48000 -c 2 -b 16 "$1/cut.flac" synth 2 pinknoise vol 0.3
    for name in cut.wav cut.flac; do truncate -s $(( $(stat -c %s "$1/$name") * 6 / 10 )) "$1/$name"; done
}
listing() { (cd "$1" && find . -type f | sort | xargs -d '\n' sha1sum); }
harms=0
while IFS='|' read -r arguments code message writes; do
    [ -n "$arguments" ] || continue
    folder="$check/hazards"
    hazards "$folder"
    before=$(listing "$folder")
    # shellcheck disable=SC2086 # the arguments are words of the table
    output=$(cd "$folder" && wine "$(winepath -w "$OLDPWD/$master")" $arguments 2>&1 | tr -d '\r'; exit "${PIPESTATUS[0]}") && got=0 || got=$?
    if [ "$got" != "$code" ] || ! grep -qF -- "$message" <<<"$output"; then
        echo "plenth-master.exe $arguments: exit $got (not $code), said: $output"
        harms=1
    fi
    changed=$(diff <(echo "$before") <(listing "$folder") | sed -n 's|^[<>] [0-9a-f]*  \./||p' | sort -u | xargs || true)
    if [ "$changed" != "$writes" ]; then
        echo "plenth-master.exe $arguments: changed '$changed', not just '$writes'"
        harms=1
    fi
done <<'TABLE'
--force -o x --json x\..\a.wav a.wav|2|the report x\..\a.wav would replace the input a.wav|
--force -o x --plot x/../a.wav a.wav|2|the plot of a.wav x/../a.wav would replace the input a.wav|
--force -o y\.. b.wav b.plenth-streaming.wav|2|the master of b.wav y\..\b.plenth-streaming.wav would replace the input b.plenth-streaming.wav|
--force --json A.WAV a.wav|2|the report A.WAV would replace the input a.wav|
-j 1 -o out a\Song.wav b\song.wav|2|would replace the master of a\Song.wav|
--force -j 1 -o out a\Song.wav b\song.wav|2|would replace the master of a\Song.wav|
--skip-existing --json a.wav b.wav|1|a.wav exists and is not a report of plenth-master's|
--force --json= a.wav b.wav|2|--json needs a file name, or - for standard output|
--force --json NUL a.wav|1|NUL is a device, not a file: --force replaces only files|
b.wav|1|b.plenth-streaming.wav exists; use --force to replace it|
--force b.wav|0||b.plenth-streaming.wav
cut.wav|0|cut.wav: warning: ends 0.8 s before its header says|cut.plenth-streaming.wav
--strict cut.flac|1|refused (--strict)|
TABLE
[ "$harms" = 0 ] || exit 1
echo "plenth-master.exe harms nothing it is given: .., names whatever their case, devices, files cut short, empty values"
