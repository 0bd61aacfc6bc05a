#!/usr/bin/env bash
# Every target of the export's throughput, measured side by side in one run, on all cores and
# held to two (taskset -c 0,1), medians of RUNS whole-process runs (/usr/bin/time -v):
#   - `pulsereel render` of the whole-run show (20 s, ten 4-20 MP photos, 720x1280, the song)
#     at least 3x faster than the FFmpeg command-line slideshow of it (whole_run.sh's), written
#     as someone who knows FFmpeg writes it (common.sh);
#   - on two cores under 13.3 s (1.5x real time);
#   - at most 1.3x the wall time of libx264 alone on the same frames with the same settings
#     (x264_alone on the recorder's frame dump, through the recorder's own writer);
#   - peak memory under 500 MB;
#   - SSIM >= 0.97 of the encoded frames against the rendered ones (FFmpeg's ssim filter) at
#     SD, HD and FULLHD, for the recorder's own file and for every preset it chooses.
# Then the recording phase's breakdown by thread (pulsereel render --json).
#
#   bench/export/targets.sh [RUNS]          # default 3; about 5 minutes a run
#   BENCH_PHOTOS=DIR                        # the photos (default build/bench-photos, ~70 MB)
#   BENCH_WORK=DIR                          # scratch (default a new folder in /tmp); the frame
#                                           # dumps (up to 830 MB) are deleted as soon as used
#   PULSEREEL=FILE                          # another pulsereel to time (default the build's)
# Needs: cmake --build build --target pulsereel x264_alone; ffmpeg; libjpeg-turbo-progs.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PULSEREEL_BUILD_DIR:-$root/build}
runs=${1:-3}
player=${PULSEREEL:-$build/player/pulsereel}
x264="$build/bench/export/x264_alone"
for tool in "$player" "$x264"; do
    [ -x "$tool" ] || { echo "targets: $tool is missing (build pulsereel and x264_alone)" >&2; exit 1; }
done
source "$root/bench/export/common.sh"
use_work_folder

eval "ff=($(ffmpeg_args))"
pin_for() { [ "$1" = two ] && echo "taskset -c $two_cores" || true; }

# The frames a recording gave its encoder, and the file it made: RESOLUTION -> $work/RES.yuv,
# $work/RES.mp4 (an untimed run: writing the dump costs time).
dump_frames() {
    local resolution=$1
    eval "local args=($(render_args "$resolution"))"
    PULSEREEL_FRAME_DUMP="$work/$resolution.yuv" "$player" "${args[@]}" -o "$work/$resolution.mp4" \
        --json > "$work/$resolution.json" 2> "$work/$resolution.log" ||
        { echo "targets: the $resolution render failed (see $work/$resolution.log)" >&2; exit 1; }
}

size_of() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1"; }

# SSIM (All) of ENCODED against the raw frames RAW of SIZE.
ssim() {
    ffmpeg -hide_banner -nostats -i "$1" -f rawvideo -pix_fmt yuv420p -s "$3" -r 30 -i "$2" \
        -lavfi '[0:v][1:v]ssim' -f null - 2>&1 | sed -n 's/.*All:\([0-9.]*\).*/\1/p'
}

ssim_rows=()
# SSIM at RESOLUTION of the recorder's own file and of x264_alone with each preset in use.
check_ssim() {
    local resolution=$1 size preset
    size=$(size_of "$work/$resolution.mp4")
    # The dump run is not pinned: the recorder chose its all-cores preset.
    ssim_rows+=("$resolution $size recorder:${recorder_preset[all]} $(ssim "$work/$resolution.mp4" "$work/$resolution.yuv" "$size")")
    for preset in "${presets[@]}"; do
        local params=""
        [[ $preset == *+* ]] && params=${preset#*+}
        "$x264" --size "$size" --preset "${preset%%+*}" --x264-params "$params" -o "$work/$resolution-$preset.mp4" "$work/$resolution.yuv" > /dev/null
        ssim_rows+=("$resolution $size $preset $(ssim "$work/$resolution-$preset.mp4" "$work/$resolution.yuv" "$size")")
        rm -f "$work/$resolution-$preset.mp4"
    done
}

echo "targets: frames for x264 alone (FULLHD dump) ..." >&2
dump_frames FULLHD
fullhd_size=$(size_of "$work/FULLHD.mp4")

declare -A recorder_preset
eval "pr=($(render_args FULLHD))"
for cores in all two; do
    read -r -a pin <<< "$(pin_for $cores)"
    : > "$work/player-$cores"; : > "$work/ffmpeg-$cores"; : > "$work/x264-$cores"
    for ((r = 0; r < runs; r++)); do
        echo "targets: $cores cores, run $((r + 1)) of $runs ..." >&2
        # One process (jobs.sh has the workers): its breakdown by thread and its own peak.
        measure "$work/p" "${pin[@]}" "$player" "${pr[@]}" -o "$work/player.mp4" --json --jobs 1 >> "$work/player-$cores"
        cp "$work/p.stdout" "$work/phases-$cores-$r.json"
        measure "$work/f" "${pin[@]}" ffmpeg -v error -y "${ff[@]}" "$work/ffmpeg.mp4" >> "$work/ffmpeg-$cores"
        measure "$work/x" "${pin[@]}" "$x264" --size "$fullhd_size" "$work/FULLHD.yuv" >> "$work/x264-$cores"
        # The preset with the options over it, as "preset" or "preset+options".
        recorder_preset[$cores]=$(sed -n 's/.*preset=\([a-z]*\)\( x264-params=\([^ ]*\)\)\{0,1\} .*/\1+\3/p' "$work/x.stdout" | sed 's/+$//')
    done
done
mapfile -t presets < <(printf '%s\n' "${recorder_preset[@]}" | sort -u)

echo "targets: SSIM at every resolution ..." >&2
check_ssim FULLHD
rm -f "$work/FULLHD.yuv"
for resolution in SD HD; do
    dump_frames "$resolution"
    check_ssim "$resolution"
    rm -f "$work/$resolution.yuv"
done

verdict() { awk -v v="$1" -v l="$2" -v op="$3" 'BEGIN { ok = (op == "<") ? v < l : (op == "<=") ? v <= l : v >= l; print ok ? "holds" : "MISSES" }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

echo
echo "== Targets ($runs runs each, medians of whole-process runs; $(nproc) CPUs, load $(cut -d' ' -f1-3 /proc/loadavg))"
printf "%-50s %-22s %-22s\n" "" "all cores" "two cores (0,1)"
row() { printf "%-50s %-22s %-22s\n" "$@"; }
declare -A pw pm fw xw
for cores in all two; do
    pw[$cores]=$(column_median "$work/player-$cores" 1); pm[$cores]=$(column_median "$work/player-$cores" 3)
    fw[$cores]=$(column_median "$work/ffmpeg-$cores" 1); xw[$cores]=$(column_median "$work/x264-$cores" 1)
done
row "pulsereel render wall, s" "${pw[all]}" "${pw[two]}"
row "ffmpeg slideshow wall, s" "${fw[all]}" "${fw[two]}"
row "x264 alone wall, s (preset)" "${xw[all]} (${recorder_preset[all]})" "${xw[two]} (${recorder_preset[two]})"
a=$(ratio "${fw[all]}" "${pw[all]}"); b=$(ratio "${fw[two]}" "${pw[two]}")
row "ffmpeg / pulsereel (>= 3x all cores)" "${a}x $(verdict "$a" 3 '>=')" "${b}x"
row "pulsereel wall (< 13.3 s two cores)" "${pw[all]} s" "${pw[two]} s $(verdict "${pw[two]}" 13.3 '<')"
a=$(ratio "${pw[all]}" "${xw[all]}"); b=$(ratio "${pw[two]}" "${xw[two]}")
row "pulsereel / x264 alone (<= 1.3x)" "${a}x $(verdict "$a" 1.3 '<=')" "${b}x $(verdict "$b" 1.3 '<=')"
row "pulsereel peak memory (< 500 MB)" "${pm[all]} MB $(verdict "${pm[all]}" 500 '<')" "${pm[two]} MB $(verdict "${pm[two]}" 500 '<')"
row "ffmpeg slideshow peak memory, MB" "$(column_median "$work/ffmpeg-all" 3)" "$(column_median "$work/ffmpeg-two" 3)"
for line in "${ssim_rows[@]}"; do
    read -r resolution size preset value <<< "$line"
    row "SSIM $resolution $size $preset (>= 0.97)" "$value $(verdict "$value" 0.97 '>=')" "(same frames)"
done
for cores in all two; do
    echo
    echo "== Where the time goes, $cores cores (medians)"
    print_breakdown "$work"/phases-$cores-*.json
done
