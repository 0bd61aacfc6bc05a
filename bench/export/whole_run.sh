#!/usr/bin/env bash
# The whole export, timed as a user meets it: a 20 s portrait show of ten 4-20 MP photos at
# 720x1280 through `pulsereel render`, side by side with an FFmpeg command-line slideshow of
# the same photos, song and length (cross-fades, a slow zoom, a title, x264 at the same bit
# rate), on all cores and held to two (taskset). For each: wall and CPU seconds and peak
# memory of the whole process (medians of RUNS runs, /usr/bin/time -v), and for the player
# where its time went (the phases of its --json summary).
#
#   bench/export/whole_run.sh [RUNS]       # default 3; photos from scripts/tools/bench_photos.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PULSEREEL_BUILD_DIR:-$root/build}
runs=${1:-3}
player="$build/player/pulsereel"
photos_dir=$("$root/scripts/tools/bench_photos.sh" "$build/bench-photos" | tail -1)
song="$root/content/sample/songs/speeditup.ogg"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mapfile -t photos < <(ls "$photos_dir"/*.jpg | sort | head -10)
[ "${#photos[@]}" -eq 10 ] || { echo "whole_run: ten photos needed in $photos_dir" >&2; exit 1; }
length=20
slide=2
bitrate=5909760
two_cores=0,1

# The FFmpeg slideshow: each photo scaled to cover 720x1280, a slow zoom over its slide, a
# 0.5 s cross-fade into the next one, a title over the whole show, x264 veryfast at the
# recorder's bit rate and key-frame interval, AAC sound from the song's start.
ffmpeg_args() {
    local inputs=() graph="" last="" i=0 offset
    for photo in "${photos[@]}"; do
        inputs+=(-loop 1 -framerate 30 -t $((slide + 1)) -i "$photo")
        graph+="[$i:v]scale=1440:2560:force_original_aspect_ratio=increase,crop=1440:2560,"
        graph+="zoompan=z='1+0.0008*on':d=1:s=720x1280:fps=30,trim=duration=$((slide + 1)),setpts=PTS-STARTPTS,format=yuv420p[v$i];"
        i=$((i + 1))
    done
    last="[v0]"
    for ((i = 1; i < ${#photos[@]}; i++)); do
        offset=$(awk -v k=$i -v s=$slide 'BEGIN { printf "%.2f", k * s - 0.5 }')
        graph+="${last}[v$i]xfade=transition=fade:duration=0.5:offset=$offset[x$i];"
        last="[x$i]"
    done
    graph+="${last}drawtext=text='Summer memories':fontcolor=white:fontsize=72:x=(w-text_w)/2:y=h*0.78,trim=duration=$length[out]"
    echo "${inputs[@]@Q} -i ${song@Q} -filter_complex ${graph@Q} -map [out] -map ${#photos[@]}:a -t $length \
        -c:v libx264 -preset veryfast -profile:v high -pix_fmt yuv420p -b:v $bitrate -g 90 \
        -c:a aac -b:a 128k -ar 48000 -ac 2 -movflags +faststart"
}

# One run: prints "wall cpu peak_mb" of the whole process.
measure() {
    local out=$1; shift
    /usr/bin/time -v "$@" > "$out.stdout" 2> "$out.time"
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); w = (n == 3) ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2] }
                /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident/ { m = $2 }
                END { printf "%.2f %.2f %.0f\n", w, u + s, m / 1024 }' "$out.time"
}

median() { sort -n | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

report() {
    local name=$1 file=$2
    printf "%-28s wall %6.2f s   cpu %6.2f s   peak %5.0f MB\n" "$name" \
        "$(cut -d' ' -f1 "$file" | median)" "$(cut -d' ' -f2 "$file" | median)" "$(cut -d' ' -f3 "$file" | median)"
}

photo_list=$(IFS=,; echo "${photos[*]}")
eval "ff=($(ffmpeg_args))"
for cores in all two; do
    pin=()
    [ "$cores" = two ] && pin=(taskset -c "$two_cores")
    : > "$work/player-$cores" ; : > "$work/ffmpeg-$cores"
    for ((r = 0; r < runs; r++)); do
        measure "$work/p$r" "${pin[@]}" "$player" render --photos "$photo_list" --song "$song" \
            --length $length --canvas P --resolution FULLHD --transition zoom_punch \
            --particle golden_bokeh --text "Summer memories" -o "$work/player.mp4" --json >> "$work/player-$cores"
        cp "$work/p$r.stdout" "$work/phases-$cores-$r.json"
        measure "$work/f$r" "${pin[@]}" ffmpeg -v error -y "${ff[@]}" "$work/ffmpeg.mp4" >> "$work/ffmpeg-$cores"
    done
    echo "== $cores cores ($runs runs, medians)"
    report "pulsereel render" "$work/player-$cores"
    report "ffmpeg slideshow" "$work/ffmpeg-$cores"
    for phase in launch input recording finishing; do
        for f in "$work"/phases-$cores-*.json; do
            python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['seconds'][sys.argv[2]])" "$f" "$phase"
        done | median | xargs printf "  pulsereel %-10s %6.2f s\n" "$phase"
    done
done
for f in "$work/player.mp4" "$work/ffmpeg.mp4"; do ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames -of compact "$f"; done
