#!/usr/bin/env python3
"""Start-up, memory and idle measurements for Velk.

Usage: bench/startup.py [build-folder]   (default: build)

- start-up: time from launch until the window is shown, for a bare Qt window of the same size
  (bench's bare_window) and for velk; the goal is velk <= 1.5x bare.
- memory: velk's resident set 3 s after start; the goal is under 60 MiB.
- idle: context switches of velk over 10 s with nothing on screen changing; the goal is ~0 per second.

Runs under Xvfb when available (a real X server, as users have), else on the offscreen platform.
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(os.environ.get("VELK_BENCH_RUNS", "7"))


def start_display():
    if shutil.which("Xvfb") is None:
        return None, {"QT_QPA_PLATFORM": "offscreen"}
    display = ":97"
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1.0)
    return xvfb, {"DISPLAY": display, "QT_QPA_PLATFORM": "xcb"}


def time_to_shown(command, env):
    start = time.perf_counter()
    proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env, text=True)
    line = proc.stdout.readline()
    elapsed = time.perf_counter() - start
    return proc, elapsed if line.strip() == "shown" else None


def status_field(pid, field):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    xvfb, display_env = start_display()
    env = dict(os.environ, **display_env, VELK_REPORT_FIRST_FRAME="1")
    # Keep the user's own settings out of the measurement.
    home = os.path.join(build, "bench-home")
    os.makedirs(home, exist_ok=True)
    env["HOME"] = home
    env["XDG_DATA_HOME"] = os.path.join(home, "data")
    env["XDG_CONFIG_HOME"] = os.path.join(home, "config")
    try:
        bare_times, velk_times = [], []
        for _ in range(runs):
            proc, t = time_to_shown([os.path.join(build, "bare_window")], env)
            proc.wait()
            bare_times.append(t)
            proc, t = time_to_shown([os.path.join(build, "velk")], env)
            proc.terminate()
            proc.wait()
            velk_times.append(t)
        if None in bare_times or None in velk_times:
            print("a program did not report its window", bare_times, velk_times)
            return 1
        bare = statistics.median(bare_times)
        velk = statistics.median(velk_times)
        print(f"start-up (median of {runs}): bare Qt window {bare * 1000:.0f} ms, velk {velk * 1000:.0f} ms, "
              f"ratio {velk / bare:.2f} (goal <= 1.50)")

        proc, _ = time_to_shown([os.path.join(build, "velk")], env)
        time.sleep(3)
        rss_kib = status_field(proc.pid, "VmRSS")
        print(f"memory 3 s after start: {rss_kib / 1024:.1f} MiB resident (goal < 60 MiB)")
        before = status_field(proc.pid, "voluntary_ctxt_switches") + status_field(proc.pid, "nonvoluntary_ctxt_switches")
        time.sleep(10)
        after = status_field(proc.pid, "voluntary_ctxt_switches") + status_field(proc.pid, "nonvoluntary_ctxt_switches")
        print(f"idle: {(after - before) / 10:.1f} wake-ups per second over 10 s (main thread; goal ~0)")
        proc.terminate()
        proc.wait()
    finally:
        if xvfb:
            xvfb.terminate()
    return 0


if __name__ == "__main__":
    sys.exit(main())
