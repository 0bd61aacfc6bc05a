#!/usr/bin/env bash
# `pulsereel render` in one process against `--jobs N` (segments rendered by N worker
# processes, then joined), side by side in one run, medians of RUNS whole-process runs:
#   - the 20 s show of ten 4-20 MP photos at FULLHD (common.sh) against the FFmpeg slideshow of
#     it, on all cores: wall, CPU-seconds (the process and all its workers), and the peak of the
#     whole process tree's memory (scripts/tools/tree_peak.py: proportional set sizes summed
#     while the workers overlap, the libraries they share counted once);
#   - the same held to two cores (taskset -c 0,1);
#   - a 120 s show of sixty photos (the ten, six times), on all cores: times real time;
#   - CPU-seconds against x264 alone on the same frames (x264_alone on the single run's dump);
#   - SSIM of each joined file against the single run's rendered frames at SD, HD and FULLHD.
#
#   bench/export/jobs.sh [RUNS] [JOBS...]   # default 3 runs; jobs 2 3 4
#   BENCH_PHOTOS=DIR, BENCH_WORK=DIR, PULSEREEL=FILE as for targets.sh
# Needs: cmake --build build --target pulsereel x264_alone; ffmpeg; python3.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PULSEREEL_BUILD_DIR:-$root/build}
runs=${1:-3}
shift || true
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(2 3 4)
player=${PULSEREEL:-$build/player/pulsereel}
x264="$build/bench/export/x264_alone"
peak="$root/scripts/tools/tree_peak.py"
source "$root/bench/export/common.sh"
use_work_folder

eval "ff=($(ffmpeg_args))"
eval "show=($(render_args FULLHD))"
# The long show: the ten photos six times over, 120 s.
long_photos=$(for _ in 1 2 3 4 5 6; do echo "$photo_list"; done | paste -sd,)
long=(render --photos "$long_photos" --song "$song" --length 120 --canvas P --resolution FULLHD
      --transition zoom_punch --particle golden_bokeh --text "Summer memories")

time_runs() {  # NAME COMMAND...: RUNS lines of "wall cpu peak_mb" into $work/NAME
    local name=$1; shift
    : > "$work/$name"
    for ((r = 0; r < runs; r++)); do
        "$peak" "$work/run" "$@" >> "$work/$name"
    done
}

echo "jobs: the 20 s show ..." >&2
time_runs ffmpeg-all ffmpeg -v error -y "${ff[@]}" "$work/ffmpeg.mp4"
time_runs single-all "$player" "${show[@]}" -o "$work/single.mp4" --jobs 1
for n in "${jobs[@]}"; do time_runs "jobs$n-all" "$player" "${show[@]}" -o "$work/jobs$n.mp4" --jobs "$n"; done
echo "jobs: two cores ..." >&2
time_runs ffmpeg-two taskset -c "$two_cores" ffmpeg -v error -y "${ff[@]}" "$work/ffmpeg.mp4"
time_runs single-two taskset -c "$two_cores" "$player" "${show[@]}" -o "$work/single.mp4"
echo "jobs: the 120 s show ..." >&2
time_runs long-single "$player" "${long[@]}" -o "$work/long.mp4" --jobs 1
for n in "${jobs[@]}"; do time_runs "long-jobs$n" "$player" "${long[@]}" -o "$work/long.mp4" --jobs "$n"; done
echo "jobs: x264 alone on the show's frames ..." >&2
PULSEREEL_FRAME_DUMP="$work/FULLHD.yuv" "$player" "${show[@]}" -o "$work/dump.mp4" > /dev/null 2>&1
time_runs x264-all "$x264" --size 720x1280 "$work/FULLHD.yuv"

ssim() {  # ENCODED RAW SIZE
    ffmpeg -hide_banner -nostats -i "$1" -f rawvideo -pix_fmt yuv420p -s "$3" -r 30 -i "$2" \
        -lavfi '[0:v][1:v]ssim' -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p'
}
declare -A ssims
for resolution in SD HD FULLHD; do
    echo "jobs: SSIM at $resolution ..." >&2
    eval "args=($(render_args "$resolution"))"
    PULSEREEL_FRAME_DUMP="$work/$resolution.yuv" "$player" "${args[@]}" -o "$work/ref.mp4" > /dev/null 2>&1
    size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$work/ref.mp4")
    for n in "${jobs[@]}"; do
        "$player" "${args[@]}" -o "$work/joined.mp4" --jobs "$n" > /dev/null 2>&1
        ssims[$resolution-$n]=$(ssim "$work/joined.mp4" "$work/$resolution.yuv" "$size")
    done
    rm -f "$work/$resolution.yuv"
done

m() { column_median "$work/$1" "$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
echo
echo "== pulsereel render, one process and --jobs N ($runs runs each, medians; $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-34s %8s %8s %8s %12s\n" "20 s show, FULLHD, all cores" "wall s" "CPU s" "peak MB" "vs FFmpeg"
for name in ffmpeg-all single-all $(for n in "${jobs[@]}"; do echo "jobs$n-all"; done); do
    printf "%-34s %8s %8s %8s %11sx\n" "$name" "$(m $name 1)" "$(m $name 2)" "$(m $name 3)" "$(ratio "$(m ffmpeg-all 1)" "$(m $name 1)")"
done
printf "%-34s %8s %8s\n" "x264 alone on its frames" "$(m x264-all 1)" "$(m x264-all 2)"
for name in single-all $(for n in "${jobs[@]}"; do echo "jobs$n-all"; done); do
    printf "%-34s %8sx x264 alone's CPU-seconds\n" "$name" "$(ratio "$(m $name 2)" "$(m x264-all 2)")"
done
echo
printf "%-34s %8s %8s %8s %12s\n" "20 s show, two cores" "wall s" "CPU s" "peak MB" "real time"
for name in ffmpeg-two single-two; do
    printf "%-34s %8s %8s %8s %11sx\n" "$name" "$(m $name 1)" "$(m $name 2)" "$(m $name 3)" "$(ratio "$length" "$(m $name 1)")"
done
echo
printf "%-34s %8s %8s %8s %12s\n" "120 s show of 60 photos, all" "wall s" "CPU s" "peak MB" "real time"
for name in long-single $(for n in "${jobs[@]}"; do echo "long-jobs$n"; done); do
    printf "%-34s %8s %8s %8s %11sx\n" "$name" "$(m $name 1)" "$(m $name 2)" "$(m $name 3)" "$(ratio 120 "$(m $name 1)")"
done
echo
echo "SSIM of the joined file against the single run's rendered frames:"
for resolution in SD HD FULLHD; do
    printf "  %-8s" "$resolution"
    for n in "${jobs[@]}"; do printf "  --jobs %s: %s" "$n" "${ssims[$resolution-$n]}"; done
    echo
done
