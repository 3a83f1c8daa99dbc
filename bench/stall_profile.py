#!/usr/bin/env python3
"""What the UI thread ran during each stall the probe logged: stalls.py's logs lined up with a profile.

Usage: bench/stall_profile.py perf.script walk.log stalls.log [least-ms]

perf.script is `perf script -F tid,time,ip,sym,dso` of a profile of velk's UI thread taken on the
system's monotonic clock with one sample a millisecond of processor time, for instance (the pid is
velk's, the thread the process's first):

    perf record -k CLOCK_MONOTONIC -e cpu-clock -c 1000000 --call-graph dwarf,16384 -t PID -o perf.data

walk.log and stalls.log are the walk's and the probe's logs from the folder stalls.py names at its
end. For each stall of at least least-ms (default 50) it prints the step it came in, the processor
time the UI thread had inside it (the rest of the stall was spent waiting: for a core, or for the X
server) and the velk functions nearest the top of its samples; then the same summed over all stalls.
"""
import bisect
import collections
import re
import sys


def read_origin(walk):
    for line in open(walk):
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "origin":
            return float(parts[2])
    raise SystemExit("no origin in " + walk)


def read_steps(walk):
    steps = []
    for line in open(walk):
        parts = line.split(None, 2)
        if len(parts) == 3 and parts[1] == "step":
            steps.append((float(parts[0]), parts[2].strip()))
    return steps


def read_samples(script):
    samples, frames, at = [], None, None
    for line in open(script, errors="replace"):
        header = re.match(r"^\s*\d+\s+([\d.]+):\s*$", line)
        if header:
            if frames is not None:
                samples.append((at, frames))
            at, frames = float(header.group(1)) * 1000, []
        elif frames is not None and line.strip():
            fields = line.strip().split(None, 1)
            frames.append(re.sub(r"\s*\(.*\)$", "", fields[-1]))
    if frames is not None:
        samples.append((at, frames))
    samples.sort(key=lambda sample: sample[0])
    return samples


def where(frames):
    """The innermost three velk functions of a sample, else its innermost frame."""
    ours = [f for f in frames if f.startswith("velk::")]
    return " <- ".join(f[:70] for f in ours[:3]) if ours else (frames[0][:70] if frames else "?")


def main():
    if len(sys.argv) < 4:
        print(__doc__)
        return 1
    script, walk, stalls = sys.argv[1:4]
    least = float(sys.argv[4]) if len(sys.argv) > 4 else 50.0
    origin = read_origin(walk)
    steps = read_steps(walk)
    samples = read_samples(script)
    times = [at for at, _ in samples]
    total = collections.Counter()
    shown = 0
    for line in open(stalls):
        if line.startswith("#"):
            continue
        start, length = map(float, line.split()[:2])
        if length < least:
            continue
        begin, end = origin + start, origin + start + length
        inside = samples[bisect.bisect_left(times, begin):bisect.bisect_right(times, end)]
        step = next((name for at, name in reversed(steps) if at <= start + length), "before the walk")
        print(f"{length:5.0f} ms stall at {start:.0f} ms ({step}): {len(inside)} ms on the processor")
        counts = collections.Counter(where(frames) for _, frames in inside)
        for name, count in counts.most_common(5):
            print(f"    {count:4d}  {name}")
        total.update(counts)
        shown += 1
    print(f"over {shown} stalls of at least {least:.0f} ms:")
    for name, count in total.most_common(20):
        print(f"  {count:5d}  {name}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
