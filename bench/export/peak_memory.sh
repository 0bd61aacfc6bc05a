#!/usr/bin/env bash
# Peak memory (maximum resident set, /usr/bin/time -v) of `pulsereel render` as the inputs
# grow: a 4 s video of a 10-minute and of a three-hour song, and 120 s at FULLHD of 60 large
# photos. What a render holds must follow what the video shows, not the song's length or the
# number of photos; compare the figures of a short and a long input.
#
#   bench/export/peak_memory.sh [BUILD_DIR] [INPUT_DIR]
#
# The inputs are made once with FFmpeg into INPUT_DIR (default BUILD_DIR/bench-memory): 60
# JPEGs of 4000x3000 (about 100 MB), a 10-minute MP3 and a three-hour Opus (4 MB).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$root/build}
inputs=${2:-$build/bench-memory}
player="$build/player/pulsereel"
mkdir -p "$inputs"

make_song() {  # NAME SECONDS CODEC ARGS...: a tone under noise
    local name=$1 seconds=$2
    shift 2
    [ -s "$inputs/$name" ] && return
    ffmpeg -hide_banner -loglevel error -f lavfi -i "sine=frequency=220:duration=$seconds" \
        -f lavfi -i "anoisesrc=d=$seconds:a=0.05" -filter_complex amix=inputs=2 -ac 2 \
        "$@" -y "$inputs/$name"
}
make_song song10m.mp3 600 -c:a libmp3lame -b:a 128k
make_song song3h.opus 10800 -c:a libopus -b:a 3k
for i in $(seq -w 1 60); do
    [ -s "$inputs/p$i.jpg" ] && continue
    ffmpeg -hide_banner -loglevel error -f lavfi \
        -i "testsrc2=size=4000x3000:rate=1,hue=h=$((10#$i * 6))" -frames:v 1 -q:v 3 \
        -y "$inputs/p$i.jpg"
done
all=$(ls "$inputs"/p*.jpg | sort | paste -sd,)
two=$(ls "$inputs"/p*.jpg | sort | head -2 | paste -sd,)
ten=$(ls "$inputs"/p*.jpg | sort | head -10 | paste -sd,)

peak() {  # LABEL ARGS...: prints the label and the peak in MB
    local label=$1
    shift
    local log
    log=$(mktemp)
    /usr/bin/time -v "$player" render "$@" -o "$inputs/out.mp4" >"$log" 2>&1 ||
        { cat "$log" >&2; exit 1; }
    printf '%-40s %6d MB\n' "$label" \
        $(($(awk '/Maximum resident/ {print $6}' "$log") / 1024))
    rm -f "$log" "$inputs/out.mp4"
}
peak "4 s, 2 photos, 10-minute MP3" --photos "$two" --song "$inputs/song10m.mp3" --length 4
peak "4 s, 2 photos, three-hour Opus" --photos "$two" --song "$inputs/song3h.opus" --length 4
peak "20 s FULLHD, 10 photos" --photos "$ten" --song "$inputs/song10m.mp3" --length 20 \
    --resolution FULLHD
peak "120 s FULLHD, 60 photos" --photos "$all" --song "$inputs/song10m.mp3" --length 120 \
    --resolution FULLHD
