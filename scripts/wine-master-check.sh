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
