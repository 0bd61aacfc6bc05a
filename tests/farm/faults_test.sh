#!/usr/bin/env bash
# Faults on the cluster: one segment job cancelled (scancel of its array task) and one whose
# render is killed (kill -9) while they work. The run reports both as failed with their
# reasons and leaves no file of theirs; rendering just those two again completes the video,
# with the frames of a single `pulsereel render` of the record.
#   faults_test.sh PLAYER SOURCE_DIR
source "$(dirname "$0")/farm_support.sh" "$1" "$2"

# The pid of the render of job $1 once it has encoded a frame.
render_at_work() {
  local log=$2 job
  for _ in $(seq 300); do
    if grep -qs '^frames [1-9]' "$log"; then
      # An array task's processes are listed under its own job id.
      job=$(SLURM_CONF=$farm/slurm.conf scontrol show job -o "$1" | grep -o '^JobId=[0-9]*' | cut -d= -f2)
      for pid in $(SLURM_CONF=$farm/slurm.conf scontrol listpids "$job" 2>/dev/null | awk 'NR > 1 {print $1}'); do
        [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = pulsereel ] && { echo "$pid"; return 0; }
      done
    fi
    sleep 0.05
  done
  fail "the render of job $1 was not seen at work"
}

start_farm
write_record 12 "$scratch/show.json"
submitted=$(farm submit "$scratch/show.json" --segments 2 --share "$share" --dump-frames \
  --cpus-per-segment 1 --pulsereel "$player" --content "$content")
run=$share/show
array=$(cut -d' ' -f3 <<<"$submitted")
render_at_work "${array}_1" "$run/logs/segment-1.job${array}_1.log" >/dev/null
SLURM_CONF=$farm/slurm.conf scancel "${array}_1"
kill -9 "$(render_at_work "${array}_2" "$run/logs/segment-2.job${array}_2.log")"

if farm wait "$run" --timeout 40 >/dev/null 2>"$scratch/wait.err"; then
  fail "wait reported a video"
fi
cat "$scratch/wait.err"
grep -q "segment 1 (job ${array}_1) failed: cancelled" "$scratch/wait.err" || fail "no cancelled segment 1"
grep -q "segment 2 (job ${array}_2) failed: failed, killed by signal 9" "$scratch/wait.err" ||
  fail "no killed segment 2"
grep -q "resubmit $run 1,2" "$scratch/wait.err" || fail "no word of how to render them again"
[ -z "$(ls -A "$run/segments")" ] || fail "the failed segments left $(ls -A "$run/segments")"
[ ! -e "$run/show.mp4" ] || fail "a video is there"

farm resubmit "$run" 1,2 >/dev/null
video=$(farm wait "$run" --timeout 40) || fail "the segments rendered again made no video"
single_run_frames "$scratch/show.json" "$scratch/single.yuv"
expect_single_run_frames "$run" "$scratch/single.yuv"
frames=$(ffprobe -v error -select_streams v -show_entries stream=nb_frames -of csv=p=0 "$video")
[ "$frames" = 360 ] || fail "the video has $frames frames, not 360"
echo "ok"
