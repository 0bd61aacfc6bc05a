#!/usr/bin/env python3
"""Runs a command and prints "wall cpu peak_mb" for it and every process it starts.

wall: elapsed seconds; cpu: user + system seconds of the command and all its children (they are
waited for); peak_mb: the largest sum of the proportional set sizes (Pss: each shared page
counted once over the processes that share it, so the libraries the workers share are not
counted once a worker) of the whole process tree, sampled every 10 ms from /proc (a parallel
render's workers overlap, so the tree's peak is the sum while they run, not the largest one).
The command's stdout goes to OUT.stdout.

    tree_peak.py OUT COMMAND...
"""
import os
import subprocess
import sys
import time


def children_of():
    parents = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat") as f:
                stat = f.read()
        except OSError:
            continue
        ppid = int(stat[stat.rfind(")") + 2 :].split()[1])
        parents.setdefault(ppid, []).append(int(name))
    return parents


def tree_rss_kb(root):
    parents = children_of()
    total, todo = 0, [root]
    while todo:
        pid = todo.pop()
        todo.extend(parents.get(pid, []))
        try:
            with open(f"/proc/{pid}/smaps_rollup") as f:
                for line in f:
                    if line.startswith("Pss:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total


def main():
    out, command = sys.argv[1], sys.argv[2:]
    start = time.monotonic()
    with open(out + ".stdout", "wb") as stdout:
        process = subprocess.Popen(command, stdout=stdout)
        peak = 0
        while process.poll() is None:
            peak = max(peak, tree_rss_kb(process.pid))
            time.sleep(0.01)
    wall = time.monotonic() - start
    usage = os.times()
    cpu = usage.children_user + usage.children_system
    if process.returncode != 0:
        sys.exit(f"tree_peak: {command[0]} exited with {process.returncode}")
    print(f"{wall:.2f} {cpu:.2f} {peak / 1024:.0f}")


main()
