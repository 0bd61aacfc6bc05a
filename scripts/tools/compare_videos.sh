#!/usr/bin/env bash
# Compares two renders of the same video, made on different machines or CPUs: their streams
# (codec, profile, size, pixel format, frame rate, sample rate, channels, frame count) must be
# the same, and their decoded pictures alike (SSIM, FFmpeg's ssim filter: the mean over all
# frames and the lowest frame). Exits non-zero when the streams differ or the SSIM is below
# MIN_SSIM (default 0.98: x264 and llvmpipe round differently on other CPUs, so the bytes
# differ; a wrong frame or a shifted slide scores far lower).
#
#   scripts/tools/compare_videos.sh REFERENCE.mp4 OTHER.mp4
set -euo pipefail
reference=$1
other=$2
min=${MIN_SSIM:-0.98}

streams() {
  ffprobe -v error -count_frames -of compact=nokey=0 -show_entries \
    stream=index,codec_type,codec_name,profile,width,height,pix_fmt,r_frame_rate,sample_rate,channels,nb_read_frames \
    "$1"
}
if ! diff <(streams "$reference") <(streams "$other") >/dev/null; then
  echo "compare: the streams differ"
  diff <(streams "$reference") <(streams "$other") || true
  exit 1
fi
echo "compare: the same streams:"
streams "$reference" | sed 's/^/  /'

stats=$(mktemp)
trap 'rm -f "$stats"' EXIT
summary=$(ffmpeg -nostdin -v info -i "$reference" -i "$other" \
  -lavfi "[0:v][1:v]ssim=stats_file=$stats" -f null - 2>&1 | grep -o 'SSIM Y:.*' | tail -1)
mean=$(sed -n 's/.* All:\([0-9.]*\).*/\1/p' <<<"$summary")
# The stats file numbers frames from 1.
read -r frame lowest < <(sed -n 's/^n:\([0-9]*\) .* All:\([0-9.]*\).*/\1 \2/p' "$stats" | sort -g -k2 | head -1)
echo "compare: SSIM $summary; lowest $lowest at frame $((frame - 1))"
if awk -v m="$mean" -v l="$lowest" -v t="$min" 'BEGIN { exit !(m >= t && l >= t) }'; then
  exit 0
fi
echo "compare: SSIM below $min"
exit 1
