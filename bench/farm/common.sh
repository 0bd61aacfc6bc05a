# Shared by load.sh and cpu_per_video.sh (sourced): the show of bench/export as export
# records, and how the jobs are cut. Expects $root and $build.
source "$root/bench/export/common.sh"
player="$build/player/pulsereel"
segments=${SEGMENTS:-2}
cpus_per_segment=${CPUS_PER_SEGMENT:-3}

# Writes to FILE the record of the whole-run show (ten photos, 20 s at 720x1280, zoom punch,
# golden bokeh) with the seed SEED and the title TEXT.
write_show_record() {
    jq -n --arg song "$song" --argjson seed "$2" --arg text "$3" \
        '{photos: $ARGS.positional, song: $song, canvas: "P", resolution: "FULLHD",
          transition: {name: "zoom_punch"}, particle: {name: "golden_bokeh"}, text: $text,
          length: 20, seed: $seed}' --args "${photos[@]}" >"$1"
}
