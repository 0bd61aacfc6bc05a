#!/usr/bin/env bash
# What one video costs as cluster jobs: the CPU-seconds and wall time of each segment render
# held to the CPUs a job gets (taskset, as Slurm's task/affinity binds it), of the join, and
# the size of the video to upload, for the whole-run show of bench/export (20 s at 720x1280);
# beside them the single render on all cores and on two. Medians of RUNS runs.
#
#   bench/farm/cpu_per_video.sh [RUNS]     # default 3
#   BENCH_PHOTOS=DIR SEGMENTS=2 CPUS_PER_SEGMENT=3
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${PULSEREEL_BUILD_DIR:-$root/build}
runs=${1:-3}
source "$root/bench/farm/common.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

write_show_record "$work/show.json" 1 "Summer memories"
job_cpus="0-$((cpus_per_segment - 1))"

for ((r = 0; r < runs; r++)); do
    parts=()
    for ((k = 1; k <= segments; k++)); do
        measure "$work/s$k" taskset -c "$job_cpus" "$player" render --record "$work/show.json" \
            --segment "$k/$segments" -o "$work/part$k.mp4" >>"$work/segment$k"
        parts+=("$work/part$k.mp4")
    done
    measure "$work/j" taskset -c 0 "$player" join "${parts[@]}" -o "$work/joined.mp4" >>"$work/join"
    measure "$work/a" "$player" render --record "$work/show.json" -o "$work/all.mp4" >>"$work/all"
    measure "$work/t" taskset -c 0,1 "$player" render --record "$work/show.json" -o "$work/two.mp4" >>"$work/two"
done

line() {
    printf "%-44s wall %6.2f s   cpu %6.2f s   peak %5.0f MB\n" "$1" \
        "$(column_median "$2" 1)" "$(column_median "$2" 2)" "$(column_median "$2" 3)"
}
echo "== the 20 s show at 720x1280, medians of $runs runs"
cpu_total=0
for ((k = 1; k <= segments; k++)); do
    line "segment $k/$segments on $cpus_per_segment CPUs" "$work/segment$k"
    cpu_total=$(awk -v a="$cpu_total" -v b="$(column_median "$work/segment$k" 2)" 'BEGIN { print a + b }')
done
line "join on 1 CPU" "$work/join"
cpu_total=$(awk -v a="$cpu_total" -v b="$(column_median "$work/join" 2)" 'BEGIN { print a + b }')
line "single render, all CPUs" "$work/all"
line "single render, two CPUs" "$work/two"
size=$(stat -c %s "$work/joined.mp4")
awk -v c="$cpu_total" -v a="$(column_median "$work/all" 2)" -v t="$(column_median "$work/two" 2)" -v s="$size" 'BEGIN {
    printf "CPU-seconds per video minute: as jobs %.1f, single on all CPUs %.1f, single on two %.1f\n", c * 3, a * 3, t * 3
    printf "the video: %.1f MB (%.1f MB per video minute)\n", s / 1e6, s * 3 / 1e6 }'
