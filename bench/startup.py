#!/usr/bin/env python3
"""Start-up, memory and idle measurements for Velk.

Usage: bench/startup.py [build-folder]   (default: build, a release build)

- start-up: time from launch until the X server maps the program's window, for a bare Qt window of
  the same size (bench's bare_window) and for velk, both timed the same way (bench/map_watch.c
  listens on the root window); the goal is velk <= 1.5x bare.
- dashboard: time from launch until the dashboard shown after the splash has first been painted
  (bench/dashboard_watch.cpp, preloaded into separate starts so the map times above stay bare).
- memory: velk's resident set 3 s after its window maps; the goal is under 60 MiB.
- idle: wake-ups of all of velk's threads (voluntary context switches, with the involuntary ones a
  busy machine adds beside them) over 60 s with the dashboard shown, then again after a visit to the
  web directory and the assistant (xdotool clicks on the rail) and the return to the dashboard; the
  goal is none but the clocks' minute tick. For this run velk's requests go to stalls.py's local
  feed server (its proxy in velk's environment), and bench/stall_walk.cpp is preloaded with
  STALLWALK_PARTS=none: it walks nothing and only has velk trust the server's authority.

Every start gets a fresh home (HOME and the XDG folders in a new temporary folder) and a private
session bus with an unlocked keyring, as a desktop session has. Needs Xvfb, xdotool and a C compiler
with the xcb headers. VELK_BENCH_RUNS (default 7) sets the starts per program, VELK_BENCH_IDLE_S
(default 60) the idle window, VELK_BENCH_DISPLAY (default :97) the display.
VELK_BENCH_COMPARE=<another build folder> also starts that build's velk in every round (bare, this
build, the other, each with a fresh home) and prints both against the bare window and the median of
the pairs' differences: a change measured on a busy machine, interleaved. Each program's minor page
faults when its window maps are printed beside the times. VELK_BENCH_ONLY_START=1 stops after the
start-up figures. At the end the goals are printed with each figure and whether it meets it.
"""
import os
import shutil
import signal
import statistics
import subprocess
import sys
import math
import tempfile
import time

import stalls  # its local feed server

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
runs = int(os.environ.get("VELK_BENCH_RUNS", "7"))
idle_seconds = int(os.environ.get("VELK_BENCH_IDLE_S", "60"))
display = os.environ.get("VELK_BENCH_DISPLAY", ":97")


def load():
    return "/".join(f"{x:.1f}" for x in os.getloadavg())


def answers(name):
    return subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=name), capture_output=True).returncode == 0


def build_watcher(work):
    watcher = os.path.join(work, "map_watch")
    flags = subprocess.run(["pkg-config", "--cflags", "--libs", "xcb"], check=True, capture_output=True,
                           text=True).stdout.split()
    subprocess.run(["cc", "-O2", os.path.join(here, "map_watch.c"), "-o", watcher, *flags], check=True)
    return watcher


class Session:
    """A fresh home with a private session bus and an unlocked keyring; the daemons end with it."""

    def __init__(self, work):
        self.home = tempfile.mkdtemp(prefix="home-", dir=work)
        env = {k: v for k, v in os.environ.items() if k not in ("WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        runtime = os.path.join(self.home, "runtime")
        os.makedirs(runtime, mode=0o700)
        env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", HOME=self.home,
                   XDG_DATA_HOME=os.path.join(self.home, "data"), XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                   XDG_CACHE_HOME=os.path.join(self.home, "cache"), XDG_STATE_HOME=os.path.join(self.home, "state"),
                   XDG_RUNTIME_DIR=runtime)
        # A socket in the file system rather than an abstract one, which a network namespace hides.
        out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1",
                              f"--address=unix:dir={runtime}"],
                             check=True, capture_output=True, text=True, env=env).stdout.split()
        env["DBUS_SESSION_BUS_ADDRESS"], self.bus = out[0], int(out[1])
        self.keyring = None
        if shutil.which("gnome-keyring-daemon"):
            started = subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"],
                                     input="velk-bench", env=env, text=True, capture_output=True)
            for line in started.stdout.splitlines():
                if line.startswith("GNOME_KEYRING_CONTROL="):
                    env["GNOME_KEYRING_CONTROL"] = line.split("=", 1)[1]
            self.keyring = keyring_pid(self.home)
        self.env = env

    def close(self):
        for pid in (self.keyring, self.bus):
            if pid:
                try:
                    os.kill(pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        shutil.rmtree(self.home, ignore_errors=True)


def keyring_pid(home):
    """The keyring daemon this session started: the one whose environment names this home."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/comm") as f:
                if f.read().strip() != "gnome-keyring-d":
                    continue
            with open(f"/proc/{entry}/environ", "rb") as f:
                if f"HOME={home}".encode() in f.read().split(b"\0"):
                    return int(entry)
        except OSError:
            continue
    return None


def start(watcher, command, session, extra_env=None, launch=None):
    """Starts command and returns (process, seconds until its window mapped, window id). launch, when
    given, is a list that gets the launch time on the monotonic clock."""
    watch = subprocess.Popen([watcher], stdout=subprocess.PIPE, env=session.env, text=True)
    if watch.stdout.readline().strip() != "ready":
        raise RuntimeError("the map watcher could not listen on the display")
    launched = time.monotonic()
    if launch is not None:
        launch.append(launched)
    proc = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            env=dict(session.env, **(extra_env or {})))
    line = watch.stdout.readline().split()
    watch.wait()
    if not line:
        proc.kill()
        raise RuntimeError(f"{command[0]} mapped no window")
    return proc, float(line[0]) - launched, line[1]


def stop(proc):
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(10)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def minor_faults(pid):
    """The process's minor page faults so far (all threads): read as its window maps, the pages its
    first frame touched (each fault is dear on a virtual machine)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return int(f.read().rsplit(")", 1)[1].split()[7])
    except (OSError, IndexError, ValueError):
        return 0


def status_field(path, field):
    try:
        with open(path) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def thread_switches(pid):
    """Context switches of every thread of pid: {tid: (name, (voluntary, involuntary))}. A wake-up is a
    voluntary one (the thread slept and was woken); an involuntary one is a thread already awake being
    preempted, which a busy machine adds."""
    threads = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        base = f"/proc/{pid}/task/{tid}"
        try:
            with open(base + "/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        threads[tid] = (name, (status_field(base + "/status", "voluntary_ctxt_switches"),
                               status_field(base + "/status", "nonvoluntary_ctxt_switches")))
    return threads


def idle(pid, seconds):
    """Wake-ups of all threads over seconds, and the threads that woke."""
    before = thread_switches(pid)
    time.sleep(seconds)
    after = thread_switches(pid)
    woke = []
    for tid, (name, (voluntary, involuntary)) in after.items():
        was = before.get(tid, (name, (0, 0)))[1]
        delta = (voluntary - was[0], involuntary - was[1])
        if delta != (0, 0):
            woke.append((delta, f"{name}[{tid}]" + ("" if tid in before else " (new)")))
    gone = [f"{name}[{tid}]" for tid, (name, _) in before.items() if tid not in after]
    return (sum(d[0] for d, _ in woke), sum(d[1] for d, _ in woke)), sorted(woke, reverse=True), gone


def xdotool(env, *args):
    return subprocess.run(["xdotool", *args], capture_output=True, text=True, env=env).stdout.strip()


def visit(env, window, destinations):
    """Clicks the rail's destinations (fractions of the window's height) in turn."""
    geometry = dict(line.split("=") for line in xdotool(env, "getwindowgeometry", "--shell", window).splitlines()
                    if "=" in line)
    x0, y0 = int(geometry.get("X", 0)), int(geometry.get("Y", 0))
    for index in destinations:
        xdotool(env, "mousemove", "--sync", str(x0 + RAIL_X), str(y0 + RAIL_Y[index]))
        xdotool(env, "click", "1")
        time.sleep(3)
    # Out of the window, so no hover stays lit.
    xdotool(env, "mousemove", "--sync", "1900", "1070")


# The navigation rail at 1280 x 720: its items' centres, toolbox, directory, assistant, mine.
RAIL_X = 36
RAIL_Y = [148, 204, 260, 316]


def spread(values):
    return f"{min(values) * 1000:.0f} / {statistics.median(values) * 1000:.0f} / {max(values) * 1000:.0f} ms"


def print_goals(goals):
    print("goals:")
    for goal, figure, met in goals:
        print(f"  {goal}: {figure}, {'met' if met else 'NOT MET'}")


def main():
    velk = os.path.join(build, "velk")
    bare = os.path.join(build, "bare_window")
    for program in (velk, bare):
        if not os.path.exists(program):
            print(f"no {os.path.basename(program)} in {build}: ./scripts/run.sh builds one into build-release/, or "
                  "cmake -S . -B build-ship -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build-ship velk app bare_window")
            return 1
    work = tempfile.mkdtemp(prefix="velk-startup-")
    watcher = build_watcher(work)
    # Another session's server on the same number would get our windows and clicks (its lock file may
    # sit in a /tmp we do not see, its abstract socket still answers).
    if answers(display):
        print(f"display {display} is taken: VELK_BENCH_DISPLAY=:N picks another")
        return 1
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if xvfb.poll() is not None or answers(display):
            break
        time.sleep(0.1)
    if xvfb.poll() is not None:
        print(f"Xvfb could not start on {display}")
        return 1
    try:
        print(f"{os.cpu_count()} cores, load average {load()} at the start")
        other = os.environ.get("VELK_BENCH_COMPARE")
        other = os.path.join(os.path.abspath(other), "velk") if other else None
        # Keyed by role, so a build compared with itself (an A/A check of the noise) still has two rows.
        paths = {"bare": bare, "velk": velk, "other": other}
        times = {"bare": [], "velk": [], "other": []}
        faults = {"bare": [], "velk": [], "other": []}
        order = ["bare", "velk"] + (["other"] if other else [])
        for round in range(runs):
            # Alternate which velk starts first, so neither always follows the bare window.
            if other and round % 2:
                order[1], order[2] = order[2], order[1]
            for role in order:
                session = Session(work)
                try:
                    proc, elapsed, _ = start(watcher, [paths[role]], session)
                    faults[role].append(minor_faults(proc.pid))
                    stop(proc)
                finally:
                    session.close()
                times[role].append(elapsed)
        ratios = sorted(v / b for v, b in zip(times["velk"], times["bare"]))
        print(f"start-up, launch to window mapped (min / median / max of {runs}, fresh home each):")
        print(f"  bare Qt window  {spread(times['bare'])}")
        print(f"  velk            {spread(times['velk'])}")
        print(f"  ratio of medians {statistics.median(times['velk']) / statistics.median(times['bare']):.2f}, "
              f"of pairs {ratios[0]:.2f} / {statistics.median(ratios):.2f} / {ratios[-1]:.2f} (goal <= 1.50)")
        if other:
            others = sorted(o / b for o, b in zip(times["other"], times["bare"]))
            differences = sorted(v - o for v, o in zip(times["velk"], times["other"]))
            print(f"  other build     {spread(times['other'])}  ({other})")
            print(f"  its ratio of medians {statistics.median(times['other']) / statistics.median(times['bare']):.2f}, "
                  f"of pairs {others[0]:.2f} / {statistics.median(others):.2f} / {others[-1]:.2f}")
            print(f"  this build minus the other, per round: {spread(differences)} (negative: this build is faster)")
        print("  minor page faults at the map, medians: " + ", ".join(
            f"{role} {statistics.median(faults[role]):.0f}" for role in order))
        print(f"  load average {load()}")
        if other:
            # Resident memory 3 s after the map, the two builds alternating.
            resident = {"velk": [], "other": []}
            for round in range(5):
                for role in (("velk", "other") if round % 2 == 0 else ("other", "velk")):
                    session = Session(work)
                    try:
                        proc, _, _ = start(watcher, [paths[role]], session)
                        time.sleep(3)
                        resident[role].append(status_field(f"/proc/{proc.pid}/status", "VmRSS") / 1024)
                        stop(proc)
                    finally:
                        session.close()
            print(f"  resident 3 s after the map, medians of 5: this build {statistics.median(resident['velk']):.1f} MiB, "
                  f"the other {statistics.median(resident['other']):.1f} MiB")
        ratio = statistics.median(times['velk']) / statistics.median(times['bare'])
        goals = [("window shows within 1.5x a bare Qt window", f"{ratio:.2f}", ratio <= 1.5)]
        if os.environ.get("VELK_BENCH_ONLY_START") == "1":
            print_goals(goals)
            return 0

        # The dashboard after the splash, in starts of their own with the watch preloaded.
        dashboard_watch = stalls.build_library(work, "dashboard_watch.cpp", "Qt6Widgets")
        shown, mapped_then = [], []
        for _ in range(runs):
            session = Session(work)
            noted = os.path.join(session.home, "dashboard.txt")
            try:
                launch = []
                proc, elapsed, _ = start(watcher, [velk], session,
                                         dict(LD_PRELOAD=dashboard_watch, DASHBOARDWATCH_OUT=noted), launch)
                for _ in range(300):
                    if os.path.exists(noted) and os.path.getsize(noted) > 0:
                        break
                    time.sleep(0.05)
                stop(proc)
                if os.path.exists(noted) and os.path.getsize(noted) > 0:
                    with open(noted) as f:
                        shown.append(float(f.read().split()[0]) - launch[0])
                    mapped_then.append(elapsed)
            finally:
                session.close()
        if shown:
            print(f"dashboard shown after the splash, launch to its first paint (min / median / max of "
                  f"{len(shown)}): {spread(shown)}; its window mapped {spread(mapped_then)}")
        else:
            print("dashboard shown after the splash: not seen within 15 s of any start")

        _, walk, trust = stalls.build_libraries(work)
        ca_key, ca_cert = stalls.make_authority(work)
        server = stalls.serve(stalls.Certificates(work, ca_key, ca_cert))
        session = Session(work)
        try:
            proc, _, _ = start(watcher, [velk], session)
            time.sleep(3)
            rss = status_field(f"/proc/{proc.pid}/status", "VmRSS")
            stop(proc)
        finally:
            session.close()
        print(f"memory 3 s after the window mapped: {rss / 1024:.1f} MiB resident (goal < 60 MiB)")
        goals.append(("under 60 MiB after start (3 s after the window maps)", f"{rss / 1024:.1f} MiB",
                      rss / 1024 < 60))

        session = Session(work)
        proc = None
        try:
            # Every request of this run goes to the walk's local feed server (stalls.py), so the directory's
            # feeds load as on a connected machine while nothing leaves it.
            local = dict(LD_PRELOAD=walk, STALLWALK_PARTS="none", STALLWALK_OUT=os.path.join(work, "walk.log"),
                         **stalls.proxy_environment(server.server_address[1], ca_cert, trust))
            proc, _, window = start(watcher, [velk], session, local)
            # The splash, the home page and the destinations built on later turns settle first.
            time.sleep(10)
            for label, destinations in (("dashboard shown", []),
                                        ("after the directory and the assistant", [1, 2, 0])):
                if destinations:
                    visit(session.env, window, destinations)
                    time.sleep(5)
                total, woke, gone = idle(proc.pid, idle_seconds)
                # A thread that ended woke at least once to end (a pool's idle thread expiring).
                print(f"idle, {label}: {total[0]} wake-ups (+{total[1]} preemptions) over {idle_seconds} s, "
                      f"all threads, and {len(gone)} threads ended (goal: the minute's tick only); "
                      f"load average {load()}")
                for (voluntary, involuntary), name in woke:
                    print(f"  {voluntary:5d} (+{involuntary})  {name}")
                if gone:
                    print("  ended:", ", ".join(gone))
                # The clocks change the screen once a minute: a thread may wake for each minute the
                # window spans (and one more for a tick at its edge); any other wake-up misses the goal.
                allowed = math.ceil(idle_seconds / 60) + 1
                busiest = max((voluntary for (voluntary, _), _ in woke), default=0)
                goals.append((f"no wake-ups while idle, {label} (the clocks' minute tick aside)",
                              f"{total[0]} wake-ups over {idle_seconds} s, at most {busiest} in one thread",
                              busiest <= allowed and not gone))
        finally:
            if proc:
                stop(proc)
            session.close()
            server.shutdown()
        print_goals(goals)
    finally:
        xvfb.terminate()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
