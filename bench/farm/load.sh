#!/usr/bin/env bash
# Twenty videos on the one-node cluster of scripts/render-farm against the same twenty
# rendered one after another by `pulsereel render` on the whole machine: videos per minute,
# whole-process wall time from the first submit to the last video (medians of RUNS runs).
# The videos are twenty records of the whole-run show of bench/export (ten 4-20 MP photos,
# 20 s at 720x1280, zoom punch, golden bokeh, a title), each with its own seed and title.
# Every video is checked: 600 frames of H.264 and 20 s of AAC.
#
#   bench/farm/load.sh [RUNS]              # default 3
#   BENCH_PHOTOS=DIR                       # the photos (default build/bench-photos)
#   SEGMENTS=2 CPUS_PER_SEGMENT=3          # each record's job array, each job's CPUs
#   FARM_CPUS=N                            # the node's CPUs (default: all this process may use)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PULSEREEL_BUILD_DIR:-$root/build}
runs=${1:-3}
farm_cpus=${FARM_CPUS:-$(nproc)}
records=20
source "$root/bench/farm/common.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/pulsereel-farm-load.XXXXXX")
chmod 755 "$work"
farm="$work/farm"
farm_script="$root/scripts/render-farm"
trap '"$farm_script" stop --farm "$farm" --quiet; rm -rf "$work"' EXIT

# The records: the bench's show, a seed and a title each.
mkdir -p "$work/records"
for ((i = 1; i <= records; i++)); do
    write_show_record "$work/records/show$i.json" "$i" "Summer memories $i"
done

check_video() {
    local video=$1 frames audio
    frames=$(ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$video")
    audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name,duration -of csv=p=0 "$video")
    [ "$frames" = 600 ] && [[ $audio == aac,20.0* || $audio == aac,19.9* ]] ||
        { echo "load: $video: $frames frames, sound $audio" >&2; exit 1; }
}

one_after_another() {
    local out=$work/sequential
    rm -rf "$out" && mkdir -p "$out"
    for ((i = 1; i <= records; i++)); do
        "$player" render --record "$work/records/show$i.json" -o "$out/show$i.mp4" 2>/dev/null
    done
}

all_at_once() {
    local share=$work/share-$1
    for ((i = 1; i <= records; i++)); do
        "$farm_script" submit "$work/records/show$i.json" --segments "$segments" \
            --cpus-per-segment "$cpus_per_segment" --share "$share" --farm "$farm" >/dev/null 2>&1
    done
    for ((i = 1; i <= records; i++)); do
        "$farm_script" wait "$share/show$i" --timeout 900 --farm "$farm" >/dev/null 2>&1 ||
            { echo "load: show$i failed on the cluster" >&2; exit 1; }
    done
}

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.2f\n", b - a }'
}

"$farm_script" start --farm "$farm" --cpus "$farm_cpus" --port auto 2>/dev/null
: >"$work/sequential.times"
: >"$work/farm.times"
for ((r = 1; r <= runs; r++)); do
    seconds one_after_another >>"$work/sequential.times"
    seconds all_at_once "$r" >>"$work/farm.times"
    for ((i = 1; i <= records; i++)); do
        check_video "$work/sequential/show$i.mp4"
        check_video "$work/share-$r/show$i/show$i.mp4"
    done
    echo "run $r: one after another $(tail -1 "$work/sequential.times") s, on the cluster $(tail -1 "$work/farm.times") s" >&2
done

report() {
    local wall
    wall=$(median <"$2")
    awk -v name="$1" -v w="$wall" -v n=$records \
        'BEGIN { printf "%-46s %7.2f s   %5.2f videos/min\n", name, w, n * 60 / w }'
}
echo "== $records videos of 20 s at 720x1280, $farm_cpus CPUs, medians of $runs runs"
report "one after another (pulsereel render)" "$work/sequential.times"
report "at once on the cluster ($segments segments of $cpus_per_segment CPUs)" "$work/farm.times"
