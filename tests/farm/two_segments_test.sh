#!/usr/bin/env bash
# A short two-segment render through a one-node cluster: the video is whole, its frames are
# those of a single `pulsereel render` of the record, a segment rendered again leaves the very
# same file, and the cluster's daemons are gone once it is stopped.
#   two_segments_test.sh PLAYER SOURCE_DIR
source "$(dirname "$0")/farm_support.sh" "$1" "$2"

start_farm
[ "$(farm status | grep -c ': running')" -eq 3 ] || fail "status does not show three daemons"
write_record 6 "$scratch/show.json"
submitted=$(cd "$scratch" && farm submit show.json --segments 2 --share "$share" --dump-frames \
  --cpus-per-segment 1 --pulsereel "$player" --content "$content")
run=$share/show
[ "$(cut -d' ' -f1 <<<"$submitted")" = "$run" ] || fail "submit printed $submitted"
video=$(farm wait "$run" --timeout 40) || fail "the render did not complete"
[ "$video" = "$run/show.mp4" ] || fail "wait printed $video"

single_run_frames "$scratch/show.json" "$scratch/single.yuv"
expect_single_run_frames "$run" "$scratch/single.yuv"
frames=$(ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$video")
[ "$frames" = 180 ] || fail "the video has $frames frames, not 180"
audio=$(ffprobe -v error -select_streams a -show_entries stream=codec_name -of csv=p=0 "$video")
[ "$audio" = aac ] || fail "the video has no AAC sound ($audio)"
# The inputs are the share's copies, not the originals.
grep -q "\"$run/inputs/photo1-aqua.jpg\"" "$run/record.json" || fail "the record names other photos"

# A segment rendered again (a retried job) gives the same file, and the video comes again.
cp "$run/segments/1.mp4" "$scratch/first.mp4"
farm resubmit "$run" 1 >/dev/null
farm wait "$run" --timeout 40 >/dev/null || fail "the render again did not complete"
cmp -s "$run/segments/1.mp4" "$scratch/first.mp4" || fail "segment 1 rendered again differs"
[ "$(ls -A "$run/segments")" = "$(printf '1.mp4\n2.mp4')" ] || fail "segments/ holds $(ls -A "$run/segments")"
echo "ok"
