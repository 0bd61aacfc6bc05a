#!/usr/bin/env bash
# The whole export, timed as a user meets it: a 20 s portrait show of ten 4-20 MP photos at
# 720x1280 through `pulsereel render`, side by side with an FFmpeg command-line slideshow of
# the same photos, song and length (cross-fades, a slow zoom, a title, x264 at the same bit
# rate), on all cores and held to two (taskset). For each: wall and CPU seconds and peak
# memory of the whole process (medians of RUNS runs, /usr/bin/time -v), and for the player
# where its time went (the phases of its --json summary, with the recording phase's
# breakdown by thread). bench/export/targets.sh adds libx264 alone and SSIM to this.
#
#   bench/export/whole_run.sh [RUNS]       # default 3
#   BENCH_PHOTOS=DIR                       # where the photos go (default build/bench-photos)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PULSEREEL_BUILD_DIR:-$root/build}
runs=${1:-3}
player="$build/player/pulsereel"
source "$root/bench/export/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

report() {
    printf "%-28s wall %6.2f s   cpu %6.2f s   peak %5.0f MB\n" "$1" \
        "$(column_median "$2" 1)" "$(column_median "$2" 2)" "$(column_median "$2" 3)"
}

eval "ff=($(ffmpeg_args))"
eval "pr=($(render_args FULLHD))"
for cores in all two; do
    pin=()
    [ "$cores" = two ] && pin=(taskset -c "$two_cores")
    : > "$work/player-$cores" ; : > "$work/ffmpeg-$cores"
    for ((r = 0; r < runs; r++)); do
        # One process (jobs.sh has the workers): its breakdown by thread and its own peak.
        measure "$work/p$r" "${pin[@]}" "$player" "${pr[@]}" -o "$work/player.mp4" --json --jobs 1 >> "$work/player-$cores"
        cp "$work/p$r.stdout" "$work/phases-$cores-$r.json"
        measure "$work/f$r" "${pin[@]}" ffmpeg -v error -y "${ff[@]}" "$work/ffmpeg.mp4" >> "$work/ffmpeg-$cores"
    done
    echo "== $cores cores ($runs runs, medians)"
    report "pulsereel render" "$work/player-$cores"
    report "ffmpeg slideshow" "$work/ffmpeg-$cores"
    print_breakdown "$work"/phases-$cores-*.json
done
for f in "$work/player.mp4" "$work/ffmpeg.mp4"; do ffprobe -v error -show_entries stream=codec_name,width,height,nb_frames -of compact "$f"; done
