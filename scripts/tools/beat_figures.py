#!/usr/bin/env python3
"""Figures for choosing the beat threshold: how often a song beats at each multiplier.

    beat_figures.py [--pulsereel PATH] [--bias 10] [--fps 30] [--kicks FILE]
                    --multipliers 10,20,40 SONG

Runs `pulsereel beats SONG --json` (with `--kicks FILE` when given) once per multiplier and
prints one line for each:

  beats/s     beats per second of song
  rises/s     of those, rising crossings (the value went above the bias); the others fall
  above       share of frames whose value is above the bias
  chatter     share of beats that follow a beat in the frame before (a flickering value)

With --kicks (a file of kick times in seconds, one a line: the output of kick_track, or of
bass_onsets for a real song) it adds:

  hit         share of kicks with a beat within two frames of the kick (as `pulsereel beats
              --kicks` reports it)
  off/s       stray beats: beats per second further than two frames from every kick
  off rise/s  rising beats per second further than two frames from every kick: beats that
              started where there was no kick
  gap         the longest time in seconds without a beat while the kicks play (pauses in the
              kicks longer than 2 s cut it)
"""

import argparse
import bisect
import json
import subprocess
import sys


def read_kicks(path):
    with open(path, encoding="utf-8") as f:
        kicks = [float(line) for line in f if line.strip()]
    if not kicks:
        sys.exit(f"{path}: no kick times")
    return sorted(kicks)


def run_trace(pulsereel, song, multiplier, bias, fps, kicks_path):
    command = [pulsereel, "beats", song, "--json", "--multiplier", str(multiplier),
               "--bias", str(bias), "--fps", str(fps)]
    if kicks_path:
        command += ["--kicks", kicks_path]
    result = subprocess.run(command, capture_output=True, text=True)
    if result.returncode != 0:
        sys.exit(f"pulsereel beats failed: {result.stderr.strip()}")
    return json.loads(result.stdout)


def nearest_distance(sorted_times, t):
    i = bisect.bisect_left(sorted_times, t)
    best = float("inf")
    for j in (i - 1, i):
        if 0 <= j < len(sorted_times):
            best = min(best, abs(sorted_times[j] - t))
    return best


def figures(trace, bias, kicks):
    frames = trace["frames"]
    beats = trace["beats"]
    fps = trace["fps"]
    seconds = len(frames) / fps if frames else 0
    rises = [f["t"] for f in frames if f["beat"] and f["value"] > bias]
    out = {
        "beats/s": len(beats) / seconds if seconds else 0.0,
        "rises/s": len(rises) / seconds if seconds else 0.0,
        "above": sum(1 for f in frames if f["value"] > bias) / len(frames) if frames else 0.0,
        "chatter": (sum(1 for a, b in zip(frames, frames[1:]) if a["beat"] and b["beat"]) / len(beats)
                    if beats else 0.0),
    }
    if kicks is not None:
        tolerance = 2.0 / fps + 1e-6
        off_rises = [r for r in rises if nearest_distance(kicks, r) > tolerance]
        reported = trace["kicks"]
        out["hit"] = reported["caughtShare"]
        out["off/s"] = reported["straysPerSecond"]
        out["off rise/s"] = len(off_rises) / seconds if seconds else 0.0
        out["gap"] = reported["longestGapSeconds"]
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("song")
    parser.add_argument("--pulsereel", default="pulsereel", help="the player executable")
    parser.add_argument("--multipliers", required=True, help="comma-separated multipliers to try")
    parser.add_argument("--bias", type=float, default=10)
    parser.add_argument("--fps", type=int, default=30)
    parser.add_argument("--kicks", help="file of kick times in seconds, one a line")
    args = parser.parse_args()

    try:
        multipliers = [float(m) for m in args.multipliers.split(",") if m.strip()]
    except ValueError:
        sys.exit(f"--multipliers: not a list of numbers: {args.multipliers}")
    if not multipliers:
        sys.exit("--multipliers: none given")
    kicks = read_kicks(args.kicks) if args.kicks else None

    columns = ["beats/s", "rises/s", "above", "chatter"] + (["hit", "off/s", "off rise/s", "gap"] if kicks else [])
    print(f"{'multiplier':>10}  " + "  ".join(f"{c:>10}" for c in columns))
    for m in multipliers:
        row = figures(run_trace(args.pulsereel, args.song, m, args.bias, args.fps, args.kicks), args.bias, kicks)
        print(f"{m:>10g}  " + "  ".join(f"{row[c]:>10.2f}" for c in columns))


if __name__ == "__main__":
    main()
