#!/usr/bin/env bash
# plenth-master on a catalogue's scale, with figures:
#  1. a generated 60-minute stereo 48 kHz song (the demo song looped): plenth-master's peak
#     memory, CPU time and speed against ffmpeg's two-pass loudnorm on the same file, side
#     by side, the same hour written as FLAC and as MP3, and the peak memory for 6 minutes as
#     well, to show it does not grow;
#  2. six 5-minute songs mastered with -j 1 and with -j 2.
# Usage: bash tools/bench/master-bench.sh [BUILD_DIR] [WORK_DIR]   (after a build with tools)
set -euo pipefail
build=$(realpath "${1:-build}")
work=${2:-/tmp/plenth-master-bench}
master="$build/plenth-master"
mkdir -p "$work"
cd "$work"

# runs a command, keeping "elapsed user system peak-KB" in the file named first, its messages in FILE.err
timed() { local into=$1; shift; /usr/bin/time -f "%e %U %S %M" -o "$into" "$@" >/dev/null 2>"$into.err"; }
field() { awk -v f="$2" '{ print $f }' "$1"; }
cpu() { awk '{ printf "%.1f", $2 + $3 }' "$1"; }

echo "== generating the songs in $work"
"$build/plenth-demo-song" song.wav 60 >/dev/null
for minutes in 6 60; do
    [ -f "song-$minutes.wav" ] || ffmpeg -v error -y -stream_loop $((minutes - 1)) -i song.wav -c copy "song-$minutes.wav"
done
for n in 1 2 3 4 5 6; do
    [ -f "six-$n.wav" ] || ffmpeg -v error -y -stream_loop 4 -i song.wav -af "volume=$((n - 4))dB" -c:a pcm_s24le "six-$n.wav"
done

echo
echo "== one long file, Streaming seed (-14 LUFS)"
for minutes in 6 60; do
    timed "plenth-$minutes.time" "$master" --force -j 1 -o out "song-$minutes.wav"
done
# the same hour written as FLAC and as MP3 (which is decoded again for its true peak)
for format in flac mp3; do
    timed "plenth-60-$format.time" "$master" --force -j 1 --format "$format" -o out "song-60.wav"
done

# ffmpeg's loudnorm, two passes: measure, then normalise with the measured values (linear)
loudnorm="I=-14:TP=-1:LRA=11"
timed ffmpeg-1.time ffmpeg -hide_banner -nostats -i song-60.wav -af "loudnorm=$loudnorm:print_format=json" -f null -
value() { grep -o "\"$1\" : \"[^\"]*\"" ffmpeg-1.time.err | sed 's/.*: "\(.*\)"/\1/'; }
measured="measured_I=$(value input_i):measured_TP=$(value input_tp):measured_LRA=$(value input_lra):measured_thresh=$(value input_thresh):offset=$(value target_offset)"
timed ffmpeg-2.time ffmpeg -hide_banner -nostats -y -i song-60.wav -af "loudnorm=$loudnorm:$measured:linear=true" -ar 48000 -c:a pcm_f32le out/ffmpeg-60.wav

# what writing MP3 costs by itself: the same encoder (LAME, 320 kbit/s) run by ffmpeg on the hour
timed ffmpeg-mp3.time ffmpeg -hide_banner -nostats -y -i song-60.wav -c:a libmp3lame -b:a 320k out/ffmpeg-60.mp3

ffmpeg_cpu=$(awk '{ c += $2 + $3; e += $1; if ($4 > m) m = $4 } END { printf "%.1f %.1f %d", c, e, m }' ffmpeg-1.time ffmpeg-2.time)
read -r f_cpu f_elapsed f_peak <<<"$ffmpeg_cpu"
p_cpu=$(cpu plenth-60.time)
p_elapsed=$(field plenth-60.time 1)
printf "%-34s %10s %10s %12s %12s\n" "" "CPU s" "elapsed s" "x real time" "peak MiB"
printf "%-34s %10s %10s %12.0f %12.1f\n" "plenth-master, 60 min" "$p_cpu" "$p_elapsed" "$(awk -v e="$p_elapsed" 'BEGIN { print 3600 / e }')" \
    "$(awk -v k="$(field plenth-60.time 4)" 'BEGIN { print k / 1024 }')"
printf "%-34s %10s %10s %12.0f %12.1f\n" "plenth-master, 6 min" "$(cpu plenth-6.time)" "$(field plenth-6.time 1)" \
    "$(awk -v e="$(field plenth-6.time 1)" 'BEGIN { print 360 / e }')" "$(awk -v k="$(field plenth-6.time 4)" 'BEGIN { print k / 1024 }')"
for format in flac mp3; do
    t="plenth-60-$format.time"
    printf "%-34s %10s %10s %12.0f %12.1f\n" "plenth-master, 60 min, $format" "$(cpu "$t")" "$(field "$t" 1)" \
        "$(awk -v e="$(field "$t" 1)" 'BEGIN { print 3600 / e }')" "$(awk -v k="$(field "$t" 4)" 'BEGIN { print k / 1024 }')"
done
printf "%-34s %10s %10s %12.0f %12.1f\n" "ffmpeg loudnorm two-pass, 60 min" "$f_cpu" "$f_elapsed" "$(awk -v e="$f_elapsed" 'BEGIN { print 3600 / e }')" \
    "$(awk -v k="$f_peak" 'BEGIN { print k / 1024 }')"
printf "%-34s %10s %10s %12.0f %12.1f\n" "ffmpeg, MP3 encoding alone, 60 min" "$(cpu ffmpeg-mp3.time)" "$(field ffmpeg-mp3.time 1)" \
    "$(awk -v e="$(field ffmpeg-mp3.time 1)" 'BEGIN { print 3600 / e }')" "$(awk -v k="$(field ffmpeg-mp3.time 4)" 'BEGIN { print k / 1024 }')"
for t in plenth-60 plenth-60-flac; do
    echo "$t: CPU time $(awk -v p="$(cpu "$t.time")" -v f="$f_cpu" 'BEGIN { printf "%.2f", p / f }') of ffmpeg's loudnorm (goal: at most 0.33)"
done
# An MP3 out of loudnorm costs ffmpeg the encoding as well. The goal is the mastering's: the
# encoder (LAME through libsndfile, slower than ffmpeg's own at the same bit rate) adds its cost.
echo "plenth-60-mp3: CPU time $(awk -v p="$(cpu plenth-60-mp3.time)" -v f="$f_cpu" -v m="$(cpu ffmpeg-mp3.time)" 'BEGIN { printf "%.2f", p / (f + m) }')" \
     "of ffmpeg's loudnorm and MP3 encoding (for comparison)"
echo "peak memory goal: at most 64 MiB"

echo
echo "== six 5-minute files"
# the long files written above are flushed first, or their writing competes with these
rm -f out/*.wav
sync
for jobs in 1 2; do
    best=""
    for run in 1 2 3; do
        timed "six-j$jobs.time" "$master" --force -j "$jobs" -o out six-1.wav six-2.wav six-3.wav six-4.wav six-5.wav six-6.wav
        e=$(field "six-j$jobs.time" 1)
        best=$(awk -v a="$best" -v b="$e" 'BEGIN { print (a == "" || b < a) ? b : a }')
    done
    eval "best_$jobs=$best"
    printf "%-34s %10s s elapsed (best of 3), peak %.1f MiB\n" "-j $jobs" "$best" "$(awk -v k="$(field "six-j$jobs.time" 4)" 'BEGIN { print k / 1024 }')"
done
echo "-j 2 is $(awk -v a="$best_1" -v b="$best_2" 'BEGIN { printf "%.2f", a / b }') x as fast as -j 1 (goal: at least 1.8 on two cores; $(nproc) here)"
