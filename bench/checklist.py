#!/usr/bin/env python3
"""The checklist's cost with 10, 100 and 1,000 stored items, as a user meets it.

Usage: bench/checklist.py [build-folder]   (default: build-rel, a release build)

Seeds a fresh home's preferences file with a toolbox record whose everyday mode shows the checklist
card first, holding 0, 10, 100 or 1,000 items (every third done, every tenth with an armed reminder),
starts velk under Xvfb with a private session bus and the stall probe (bench/stall_probe.cpp),
and then does what a user does, through the window system (xdotool):
  - open: the window maps, the splash ends and the dashboard shows the checklist card;
  - scroll: 30 wheel turns down the page and 30 back up, over the card.
The card and the tool's full page show the same list.
It prints, per size, the worst UI stall of each step (min/median/max over the runs; each run's worst
with the UI thread's running time inside it, from the probe's schedstat reading), the resident
memory after opening and what it adds to the run without items, with the load average. A build with
AddressSanitizer runs too (its figures are several times a release build's).
VELK_BENCH_RUNS (default 3) sets the runs per size; CHECKLIST_DISPLAY (default :57) the Xvfb display;
CHECKLIST_WRAP runs velk under another program (perf record), CHECKLIST_KEEP=1 keeps the logs.
"""
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import uuid

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-rel")
probe_src = os.environ.get("STALLPROBE_SRC", os.path.join(here, "stall_probe.cpp"))
display = os.environ.get("CHECKLIST_DISPLAY", ":57")
runs = int(os.environ.get("VELK_BENCH_RUNS", "3"))
sizes = [int(s) for s in os.environ.get("CHECKLIST_SIZES", "0,10,100,1000").split(",")]


def build_probe(work):
    probe = os.path.join(work, "libstallprobe.so")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "Qt6Core"], check=True, capture_output=True,
                           text=True).stdout.split()
    subprocess.run(["g++", "-O2", "-fPIC", "-shared", "-std=c++17", probe_src, "-o", probe, *flags], check=True)
    return probe


def checklist_record(count):
    items = []
    for i in range(count):
        item = {"id": str(uuid.uuid4()), "text": f"Item {i}: pick up the parcel and the groceries on the way home",
                "done": i % 3 == 0}
        if i % 10 == 5:
            item["reminder"] = {"dueAt": "2027-06-01T09:00:00.000Z", "minute": 600, "weekdays": [], "snooze": 5,
                                "sound": False, "enabled": True}
        items.append(item)
    return {"profile": "general", "order": ["checklist", "calculator", "notes", "dice", "stopwatch"],
            "library": {"favorites": [], "checklist": items, "history": [], "results": []},
            "followDeviceLocation": False}


def seed_home(home, count):
    data = os.path.join(home, "data", "velk")
    os.makedirs(data, exist_ok=True)
    record = json.dumps(checklist_record(count))
    # A returning user's home: the first start is stored (a first start writes it before the toolbox
    # record is taken over).
    with open(os.path.join(data, "preferences.json"), "w") as f:
        json.dump({"velk.toolbox.dashboard.v1": record, "velk.toolbox.dashboard.v1.backup": record,
                   "velk.toolbox.activityStart.v1": "2026-12-01T09:00:00.000Z"}, f)


def resident_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) / 1024
    return 0.0


def xdotool(*args, env=None):
    return subprocess.run(["xdotool", *args], check=False, capture_output=True, text=True, env=env).stdout.strip()


def one_run(probe, count, work):
    home = tempfile.mkdtemp(prefix="home-", dir=work)
    seed_home(home, count)
    env = dict(os.environ)
    env.update({"DISPLAY": display, "HOME": home, "XDG_DATA_HOME": os.path.join(home, "data"),
                "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_CACHE_HOME": os.path.join(home, "cache"),
                "QT_QPA_PLATFORM": "xcb", "LANG": "en_US.UTF-8"})
    env.pop("WAYLAND_DISPLAY", None)
    bus = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"], check=True,
                         capture_output=True, text=True, env=env).stdout.split()
    env["DBUS_SESSION_BUS_ADDRESS"] = bus[0]
    log = os.path.join(home, "stalls.log")
    # xdotool gets the display and the bus but not the probe, which would start its own log afresh.
    xenv = dict(env)
    env.update({"LD_PRELOAD": probe, "STALLPROBE_OUT": log, "STALLPROBE_MIN_MS": "0",
                # A sanitized build wants its runtime first; the probe does not mind.
                "ASAN_OPTIONS": "verify_asan_link_order=0:detect_leaks=0"})
    started = time.monotonic()
    # CHECKLIST_WRAP runs velk under another program, e.g. "perf record -k CLOCK_MONOTONIC -g -o perf.data";
    # the probe goes to velk alone.
    wrap = os.environ.get("CHECKLIST_WRAP", "").split()
    command, run_env = [os.path.join(build, "velk")], env
    if wrap:
        run_env = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
        command = [*wrap, "env", "LD_PRELOAD=" + env["LD_PRELOAD"], command[0]]
    velk = subprocess.Popen(command, env=run_env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    marks = {}
    try:
        window = ""
        deadline = time.monotonic() + 60
        while not window and time.monotonic() < deadline:
            window = xdotool("search", "--onlyvisible", "--name", "^Velk$", env=xenv).split("\n")[0]
            time.sleep(0.05)
        if not window:
            raise RuntimeError("velk's window did not show")
        marks["mapped"] = time.monotonic() - started
        time.sleep(5)  # the splash, then the home page and the cards built on later turns
        marks["opened"] = time.monotonic() - started
        rss = resident_mib(velk.pid)
        geometry = dict(line.split("=") for line in xdotool("getwindowgeometry", "--shell", window,
                                                              env=xenv).splitlines() if "=" in line)
        x = int(geometry.get("X", 0)) + int(geometry.get("WIDTH", 800)) // 3
        y = int(geometry.get("Y", 0)) + int(geometry.get("HEIGHT", 600)) // 2
        xdotool("mousemove", "--sync", str(x), str(y), env=xenv)
        time.sleep(0.5)
        marks["scroll"] = time.monotonic() - started
        xdotool("click", "--repeat", "30", "--delay", "60", "5", env=xenv)
        xdotool("click", "--repeat", "30", "--delay", "60", "4", env=xenv)
        time.sleep(1)
        marks["scrolled"] = time.monotonic() - started
    finally:
        velk.send_signal(signal.SIGTERM)
        try:
            velk.wait(10)
        except subprocess.TimeoutExpired:
            velk.kill()
        os.kill(int(bus[1]), signal.SIGTERM)
    # The steps on the system's monotonic clock, to line them up with a profile.
    with open(os.path.join(home, "marks.json"), "w") as f:
        json.dump({name: started + at for name, at in marks.items()}, f)
    stalls = []
    with open(log, errors="replace") as f:
        for line in f:
            # Keep whole lines only (a run stopped mid-line leaves a partial one).
            # "start latency running": running is the UI thread's time on a core inside the stall
            # ("-" where the kernel keeps none).
            fields = line.replace("\x00", "").split()
            if len(fields) not in (2, 3) or line.startswith("#"):
                continue
            try:
                at, latency = float(fields[0]), float(fields[1])
                running = float(fields[2]) if len(fields) == 3 and fields[2] != "-" else None
            except ValueError:
                continue
            stalls.append(((at + latency) / 1000.0, latency, running))

    def worst(start, end):
        inside = [(lat, running) for t, lat, running in stalls if marks[start] < t <= marks[end]]
        return max(inside, key=lambda s: s[0], default=(0.0, None))

    def most_running(start, end):
        return max([running for t, lat, running in stalls if marks[start] < t <= marks[end] and running is not None],
                   default=0.0)

    return {"open": worst("mapped", "opened"), "scroll": worst("scroll", "scrolled"),
            "open_running": most_running("mapped", "opened"), "scroll_running": most_running("scroll", "scrolled"),
            "rss": rss}


def spread(values):
    values = sorted(values)
    return f"{values[0]:.0f} / {statistics.median(values):.0f} / {values[-1]:.0f}"


def stall_spread(rs, step):
    """The worst stalls' spread, each run's worst with its running time, and the most running time in any stall."""
    worsts = [r[step] for r in rs]
    each = ", ".join(f"{lat:.0f}" + (f" ({running:.0f})" if running is not None else "") for lat, running in worsts)
    return f"{spread([lat for lat, _ in worsts])} [{each}; most running {max(r[step + '_running'] for r in rs):.0f}]"


def main():
    for tool in ("Xvfb", "xdotool", "dbus-daemon"):
        if shutil.which(tool) is None:
            sys.exit(f"{tool} is needed (apt-get install xvfb xdotool dbus)")
    work = tempfile.mkdtemp(prefix="velk-checklist-")
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    time.sleep(1)
    try:
        probe = build_probe(work)
        results = {}
        for count in sizes:
            results[count] = [one_run(probe, count, work) for _ in range(runs)]
        print(f"load average {os.getloadavg()[0]:.1f}, {runs} runs per size (min / median / max)")
        print("Each step's worst stall (min / median / max), then each run's worst with the UI thread's running")
        print("time inside it in brackets, and the most running time in any stall of the step (the rest of a")
        print("stall was waiting: for a core, the X server, a lock).")
        print("| items | open: worst stall (ms) | scroll: worst stall (ms) | resident after open (MiB) | adds |")
        print("|---|---|---|---|---|")
        base = statistics.median(r["rss"] for r in results[sizes[0]])
        for count in sizes:
            rs = results[count]
            rss = statistics.median(r["rss"] for r in rs)
            print(f"| {count} | {stall_spread(rs, 'open')} | {stall_spread(rs, 'scroll')} "
                  f"| {rss:.1f} | {rss - base:+.1f} |")
    finally:
        xvfb.terminate()
        # CHECKLIST_KEEP=1 keeps each run's home with the probe's log (stalls.log).
        if os.environ.get("CHECKLIST_KEEP") == "1":
            print(f"logs in {work}")
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
