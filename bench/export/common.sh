# Shared by whole_run.sh and targets.sh (sourced): the show, the FFmpeg slideshow of it, and
# whole-process timing. Expects $root and $build; sets photos, song, length, bitrate.
#
# The photos come from scripts/tools/bench_photos.sh into $BENCH_PHOTOS (default
# $build/bench-photos): about 70 MB, kept between runs.
photos_dir=$("$root/scripts/tools/bench_photos.sh" "${BENCH_PHOTOS:-$build/bench-photos}" | tail -1)
song="$root/content/sample/songs/speeditup.ogg"
mapfile -t photos < <(ls "$photos_dir"/*.jpg | sort | head -10)
[ "${#photos[@]}" -eq 10 ] || { echo "bench: ten photos needed in $photos_dir" >&2; exit 1; }
photo_list=$(IFS=,; echo "${photos[*]}")
length=20
slide=2
bitrate=5909760
two_cores=0,1

# `pulsereel render` of the show: portrait at RESOLUTION (SD, HD or FULLHD: 720x1280), the
# zoom-punch transition, golden bokeh and a title; the rest of the arguments follow.
render_args() {
    local resolution=$1
    echo render --photos "${photo_list@Q}" --song "${song@Q}" --length $length --canvas P \
        --resolution "$resolution" --transition zoom_punch --particle golden_bokeh \
        --text "'Summer memories'"
}

# The FFmpeg slideshow, as someone who knows FFmpeg writes it: each photo decoded once,
# scaled and cropped once to twice the frame (1440x2560), zoompan making the clip's frames
# from that one picture (d = the clip's frames) with a slow zoom, a 0.5 s cross-fade into the
# next clip, a title over the whole show, x264 veryfast at the recorder's bit rate and
# key-frame interval, AAC sound from the song's start.
ffmpeg_args() {
    local inputs=() graph="" last="" i=0 offset
    local clip_frames=$(((slide + 1) * 30))
    for photo in "${photos[@]}"; do
        inputs+=(-i "$photo")
        graph+="[$i:v]scale=1440:2560:force_original_aspect_ratio=increase,crop=1440:2560,"
        graph+="zoompan=z='1+0.0008*on':d=$clip_frames:s=720x1280:fps=30,setpts=PTS-STARTPTS,format=yuv420p[v$i];"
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

# One whole-process run of the command after OUT: prints "wall cpu peak_mb"; its stdout is
# kept in OUT.stdout.
measure() {
    local out=$1; shift
    /usr/bin/time -v "$@" > "$out.stdout" 2> "$out.time"
    awk -F': ' '/Elapsed \(wall clock\)/ { n = split($2, t, ":"); w = (n == 3) ? t[1] * 3600 + t[2] * 60 + t[3] : t[1] * 60 + t[2] }
                /User time/ { u = $2 } /System time/ { s = $2 } /Maximum resident/ { m = $2 }
                END { printf "%.2f %.2f %.0f\n", w, u + s, m / 1024 }' "$out.time"
}

median() { sort -n | awk '{ a[NR] = $1 } END { if (NR == 0) print "nan"; else print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }

# The median of column COLUMN (1 wall, 2 cpu, 3 peak MB) of a file of measure lines.
column_median() { cut -d' ' -f"$2" "$1" | median; }

# The median over the --json summaries FILES... of the value at PATH (dotted, as in
# recordingPhases.main.drawing).
json_median() {
    local path=$1; shift
    for f in "$@"; do
        python3 -c 'import json, sys
v = json.load(open(sys.argv[1]))
for k in sys.argv[2].split("."):
    v = v.get(k, {}) if isinstance(v, dict) else {}
print(v if isinstance(v, (int, float)) else "nan")' "$f" "$path"
    done | median
}

# The recording phase's breakdown, medians over the --json summaries FILES...
print_breakdown() {
    local phase
    for phase in launch input recording finishing; do
        printf "  pulsereel %-22s %6.2f s\n" "$phase" "$(json_median "seconds.$phase" "$@")"
    done
    echo "  recording, main thread:"
    for phase in drawing logic readback sound waiting cpu; do
        printf "    %-28s %6.2f s\n" "$phase" "$(json_median "recordingPhases.main.$phase" "$@")"
    done
    echo "  recording, encoder thread (whole recording with its finish):"
    for phase in conversion video finishing busy cpu idle; do
        printf "    %-28s %6.2f s\n" "$phase" "$(json_median "recordingPhases.encoder.$phase" "$@")"
    done
    echo "  recording, sound thread:"
    for phase in encoding cpu; do
        printf "    %-28s %6.2f s\n" "$phase" "$(json_median "recordingPhases.sound.$phase" "$@")"
    done
    printf "  process CPU while recording    %6.2f s (x264's and the rasteriser's threads: the rest after main, encoder and sound)\n" \
        "$(json_median recordingPhases.process.cpuRecording "$@")"
}

# The scratch folder: $BENCH_WORK, or a new one in /tmp that goes at the end; the frame dumps
# (up to 830 MB each) go either way. Sets work.
use_work_folder() {
    made_work=0
    if [ -z "${BENCH_WORK:-}" ]; then BENCH_WORK=$(mktemp -d); made_work=1; fi
    work=$BENCH_WORK
    mkdir -p "$work"
    trap 'rm -f "$work"/*.yuv; if [ "$made_work" = 1 ]; then rm -rf "$work"; fi' EXIT
}
