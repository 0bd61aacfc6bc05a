# Sourced by the farm tests: a one-node cluster of scripts/render-farm of the test's own, in a
# scratch folder on free ports, stopped whatever way the test ends; a test is skipped (exit 77,
# with the reason) when Slurm or munge is not installed.
#   source farm_support.sh PLAYER SOURCE_DIR
set -euo pipefail
player=$1
source_dir=$2
farm_script=$source_dir/scripts/render-farm
content=$source_dir/content
photos=$content/sample/photos
song=$content/sample/songs/speeditup.ogg

for tool in munged mungekey munge slurmctld slurmd sbatch scontrol scancel squeue jq; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed (scripts/setup installs scripts/packages/farm.txt)"
    exit 77
  fi
done

scratch=$(mktemp -d "${TMPDIR:-/tmp}/pulsereel-farm-test.XXXXXX")
chmod 755 "$scratch"  # munged's socket is in it
farm=$scratch/farm
share=$scratch/share
export HOME=$scratch/home
mkdir -p "$HOME"
unset SLURM_CONF PULSEREEL_FARM PULSEREEL_FRAME_DUMP

farm_pids() { cat "$farm"/run/*.pid 2>/dev/null || true; }

finish() {
  local code=$?
  trap - EXIT INT TERM
  local pids
  pids=$(farm_pids)
  timeout 40 "$farm_script" stop --farm "$farm" --quiet || true
  for pid in $pids; do
    if [ -d "/proc/$pid" ]; then
      echo "FAIL: daemon $pid still runs after stop"
      code=1
    fi
  done
  rm -rf "$scratch"
  exit "$code"
}
trap finish EXIT
trap 'exit 143' INT TERM

fail() {
  echo "FAIL: $*"
  exit 1
}

farm() { timeout 50 "$farm_script" "$@" --farm "$farm"; }

# The cluster, on a free pair of ports (two tries: another test may take them meanwhile).
start_farm() {
  farm start --cpus 2 --port auto || farm start --cpus 2 --port auto || fail "the cluster did not start"
}

# A record of $1 seconds at SD with a random plan, particles and a title.
write_record() {
  cat >"$2" <<JSON
{"photos": ["$photos/aqua.jpg", "$photos/dune.jpg", "$photos/garden.jpg"], "song": "$song",
 "resolution": "SD", "particle": {"id": 8}, "text": "Farm", "length": $1, "random": true,
 "seed": 11}
JSON
}

# The frames a single `pulsereel render` of the record $1 gives its encoder, into $2.
single_run_frames() {
  PULSEREEL_FRAME_DUMP=$2 timeout 50 "$player" render --content "$content" --record "$1" \
    -o "$scratch/single.mp4" 2>/dev/null || fail "the single render of $1 failed"
}

# The frames the segment jobs of the run $1 dumped, in order, equal those in $2.
expect_single_run_frames() {
  local count
  count=$(cat "$1/segment-count")
  local parts=()
  for k in $(seq "$count"); do parts+=("$1/frames/$k.yuv"); done
  cat "${parts[@]}" | cmp -s - "$2" || fail "the cluster's frames differ from the single run's"
}
