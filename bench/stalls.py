#!/usr/bin/env python3
"""UI stalls of Velk, step by step, through real input.

Usage: bench/stalls.py [build-folder]   (default: build, a release build)

Builds the stall probe (bench/stall_probe.cpp) and the walk (bench/stall_walk.cpp), starts velk under
Xvfb with both preloaded, and prints the worst stall of each step: start (before and after the first
frame), each destination's first show, the personal menu's pages, every tool's page, theme changes
(each also timed from its click to the first picture showing 10 % of the change, bench/pixel_watch.c), the world
clock's page held open (with its processor time a second), the web directory's updates view
and a refresh of its feeds, with the resident memory and the heap at each step's end
(STALLWALK_ROUNDS=2 walks the pages twice). STALLWALK_PARTS picks parts (pages, theme, clock,
directory, checklist, modes, chat; the first four by default); "checklist" opens the checklist's page and
turns the wheel over its list (STALLS_CHECKLIST_ITEMS=n seeds n items first); "modes" switches the
work mode between Study and Home from the mode title (both show the checklist card); "chat" grows a chat to STALLWALK_CHAT_MESSAGES (500)
messages by real sends to a local model server and sums up each send's worst stall by the chat's
length. The goal is at most 50 ms for every step after the first frame, and a visit that keeps at
most 10 MiB.

The walk finds its targets inside velk and says where they are on the screen; this script clicks,
turns the wheel and types there through the X server (xdotool), so every event takes the path a
user's does. Every request of velk goes to a proxy on 127.0.0.1 that this script runs (https_proxy in
velk's environment): it answers every address with a small RSS feed over TLS, signed by a
certificate authority made here that the walk has velk trust (bench/local_trust.cpp, loaded once
velk has loaded Qt Network itself). The chat's model server listens
on 127.0.0.1 too; its address reaches velk as the default model in the run's own keyring. Nothing
leaves the machine. Needs Xvfb, xdotool, g++, cc with the xcb and Xlib headers and Qt's development
files; STALLS_DISPLAY (default :96) picks the display.
"""
import json
import os
import shutil
import socket
import socketserver
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build")
display = os.environ.get("STALLS_DISPLAY", ":96")


def pkg_flags(*args):
    return subprocess.run(["pkg-config", *args], check=True, capture_output=True, text=True).stdout.split()


def build_library(work, source, module):
    library = os.path.join(work, "lib" + os.path.splitext(source)[0].replace("_", "") + ".so")
    subprocess.run(["g++", "-O2", "-fPIC", "-shared", "-std=c++17", *pkg_flags("--cflags", module),
                    os.path.join(here, source), "-o", library, *pkg_flags("--libs", module)], check=True)
    return library


def build_libraries(work):
    """The probe (Qt Core) and the walk (Qt Widgets), preloaded: nothing velk does not load itself.
    The walk loads the third (Qt Network) once velk has loaded Qt Network."""
    return (build_library(work, "stall_probe.cpp", "Qt6Core"), build_library(work, "stall_walk.cpp", "Qt6Widgets"),
            build_library(work, "local_trust.cpp", "Qt6Network"))


def build_pixel_watch(work):
    program = os.path.join(work, "pixel_watch")
    subprocess.run(["cc", "-O2", os.path.join(here, "pixel_watch.c"), "-o", program, *pkg_flags("--cflags", "--libs", "xcb"),
                    "-lX11", "-ldl"], check=True)
    return program


def build_keyring_put(work):
    program = os.path.join(work, "keyring_put")
    subprocess.run(["g++", "-O2", "-std=c++17", "-I/usr/include/qt6keychain", *pkg_flags("--cflags", "Qt6Core"),
                    os.path.join(here, "keyring_put.cpp"), "-o", program, "-lqt6keychain",
                    *pkg_flags("--libs", "Qt6Core")], check=True)
    return program


def proxy_environment(port, ca_cert, trust):
    """What sends velk's requests to the local feed server: Qt reads the proxy from the environment
    (loopback addresses, the model server's, go direct); the walk (preloaded) trusts the authority
    through the trust library once velk has loaded Qt Network."""
    proxy = f"http://127.0.0.1:{port}"
    return dict(https_proxy=proxy, http_proxy=proxy, no_proxy="127.0.0.1,localhost,::1",
                STALLWALK_CA=ca_cert, STALLWALK_TRUST=trust)


# --- the local feed server ------------------------------------------------------------------------

def make_authority(work):
    key = os.path.join(work, "ca.key")
    cert = os.path.join(work, "ca.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert,
                    "-days", "2", "-subj", "/CN=velk bench authority",
                    "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign"],
                   check=True, capture_output=True)
    return key, cert


class Certificates:
    def __init__(self, work, ca_key, ca_cert):
        self.work, self.ca_key, self.ca_cert = work, ca_key, ca_cert
        self.contexts = {}
        self.lock = threading.Lock()

    def context(self, host):
        with self.lock:
            if host in self.contexts:
                return self.contexts[host]
            safe = "".join(c if c.isalnum() or c in ".-" else "_" for c in host)
            key = os.path.join(self.work, safe + ".key")
            csr = os.path.join(self.work, safe + ".csr")
            cert = os.path.join(self.work, safe + ".pem")
            ext = os.path.join(self.work, safe + ".ext")
            with open(ext, "w") as f:
                f.write(f"subjectAltName=DNS:{host}\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n")
            subprocess.run(["openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", csr,
                            "-subj", f"/CN={host}"], check=True, capture_output=True)
            subprocess.run(["openssl", "x509", "-req", "-in", csr, "-CA", self.ca_cert, "-CAkey", self.ca_key,
                            "-CAcreateserial", "-out", cert, "-days", "2", "-extfile", ext],
                           check=True, capture_output=True)
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(cert, key)
            self.contexts[host] = context
            return context


def feed(host):
    items = []
    for i in range(30):
        day = 1 + i % 28
        items.append(f"<item><title>{host} entry {i + 1}</title><link>https://{host}/article/{i + 1}</link>"
                     f"<description>Entry {i + 1} of the bench feed.</description>"
                     f"<pubDate>Mon, {day:02d} Dec 2026 08:00:00 GMT</pubDate></item>")
    return ("<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss version=\"2.0\"><channel>"
            f"<title>{host}</title><link>https://{host}/</link><description>bench</description>"
            + "".join(items) + "</channel></rss>").encode()


def read_head(stream):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = stream.recv(4096)
        if not chunk:
            return None
        data += chunk
        if len(data) > 65536:
            return None
    return data.split(b"\r\n\r\n", 1)[0].decode("latin-1")


def answer(stream, host):
    head = read_head(stream)
    if head is None:
        return
    body = feed(host)
    stream.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml; charset=utf-8\r\n"
                   + f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n".encode() + body)


def serve(certificates):
    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            self.request.settimeout(20)
            head = read_head(self.request)
            if head is None:
                return
            method, target = head.split(" ", 2)[:2]
            if method == "CONNECT":
                host = target.rsplit(":", 1)[0]
                self.request.sendall(b"HTTP/1.1 200 Connection established\r\n\r\n")
                try:
                    with certificates.context(host).wrap_socket(self.request, server_side=True) as tls:
                        answer(tls, host)
                except (ssl.SSLError, OSError):
                    pass
                return
            # A plain address: the proxy answers it itself.
            host = target.split("/")[2] if "://" in target else "localhost"
            body = feed(host)
            self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\n"
                                 + f"Content-Length: {len(body)}\r\nConnection: close\r\n\r\n".encode() + body)

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


# --- the chat's model server -----------------------------------------------------------------------

def serve_model():
    """A chat completions endpoint on 127.0.0.1: every request gets a streamed reply of about 600
    characters in twelve pieces 15 ms apart, then its usage. Returns the server; .answered counts."""
    class Handler(socketserver.BaseRequestHandler):
        def handle(self):
            self.request.settimeout(20)
            data = b""
            while b"\r\n\r\n" not in data:
                chunk = self.request.recv(65536)
                if not chunk:
                    return
                data += chunk
            head, body = data.split(b"\r\n\r\n", 1)
            length = 0
            for line in head.decode("latin-1").split("\r\n")[1:]:
                name, _, value = line.partition(":")
                if name.strip().lower() == "content-length":
                    length = int(value.strip())
            while len(body) < length:
                chunk = self.request.recv(65536)
                if not chunk:
                    return
                body += chunk

            def chunk(payload):
                self.request.sendall(f"{len(payload):x}\r\n".encode() + payload + b"\r\n")

            self.request.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n"
                                 b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n")
            for i in range(12):
                piece = f"Piece {i} of a streamed answer with a few ordinary words in it. "
                chunk(b'data: {"choices":[{"delta":{"content":"' + piece.encode() + b'"}}]}\n\n')
                time.sleep(0.015)
            chunk(b'data: {"choices":[],"usage":{"prompt_tokens":900,"completion_tokens":150,'
                  b'"total_tokens":1050}}\n\ndata: [DONE]\n\n')
            self.request.sendall(b"0\r\n\r\n")
            server.answered += 1

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", 0), Handler)
    server.answered = 0
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def model_settings(port):
    """The keyring's model settings: one local model, the default."""
    model = {"id": "bench", "endpoint": f"http://127.0.0.1:{port}/v1/chat/completions", "apiKey": "",
             "name": "bench model", "kind": "local", "timeoutSeconds": 90, "images": False, "reasoning": False,
             "tools": True, "customProtocol": False, "requestParameters": {}, "inputLimit": None,
             "outputLimit": None}
    return json.dumps({"models": [model], "defaultId": "bench"})


# --- real input ------------------------------------------------------------------------------------

class InputDriver:
    """Reads the walk's requests from a pipe and sends them through the X server with xdotool. A
    "watch-click" is timed to the window's picture at the points the walk gave (pixel_watch, which
    sends that click itself): the results are in .watched as (label, (ms from the click to the first
    picture showing 10 % of the change, to the first changed picture, to the last change) or None)."""

    def __init__(self, path, env, pixel_watch):
        self.path, self.env, self.pixel_watch = path, env, pixel_watch
        self.sent = 0
        self.watched = []
        os.mkfifo(path)
        threading.Thread(target=self.run, daemon=True).start()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def watch_click(self, rest):
        where, _, label = rest.partition(" | ")
        words = where.split()
        # The pointer goes to the target first, so the move's hover is not what the watch sees.
        self.xdotool("mousemove", words[0], words[1])
        time.sleep(0.05)
        watch = subprocess.Popen([self.pixel_watch, *words[2:]], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                 text=True, env=self.env)
        if watch.stdout.readline().strip() != "ready":
            watch.kill()
            return
        watch.stdin.write("click\n")
        watch.stdin.flush()
        changed = watch.stdout.readline().split()
        watch.wait()
        self.watched.append((label, tuple(float(v) for v in changed) if len(changed) == 3 else None))

    def run(self):
        with open(self.path) as requests:  # waits for the walk to open it
            for line in requests:
                verb, _, rest = line.rstrip("\n").partition(" ")
                words = rest.split()
                if verb == "click":
                    self.xdotool("mousemove", words[0], words[1], "click", "1")
                elif verb == "watch-click":
                    self.watch_click(rest)
                elif verb == "wheel":
                    button = "4" if words[2] == "up" else "5"
                    self.xdotool("mousemove", words[0], words[1], "click", "--repeat", words[3], "--delay", "30",
                                 button)
                elif verb == "key":
                    self.xdotool("key", rest)
                elif verb == "type":
                    self.xdotool("type", "--delay", "4", "--", rest)
                elif verb == "park":
                    self.xdotool("mousemove", "1915", "1075")
                self.sent += 1


def answers(name):
    return subprocess.run(["xdpyinfo"], env=dict(os.environ, DISPLAY=name), capture_output=True).returncode == 0


# --- the walk -------------------------------------------------------------------------------------

def read_stalls(path):
    """The probe's stalls as (start ms, length ms, the UI thread's running ms inside or None), and its summary."""
    stalls, summary = [], ""
    with open(path) as f:
        for line in f:
            if line.startswith("#"):
                summary = line.strip()
                continue
            fields = line.split()
            if len(fields) < 2:
                continue
            running = float(fields[2]) if len(fields) > 2 and fields[2] != "-" else None
            stalls.append((float(fields[0]), float(fields[1]), running))
    return stalls, summary


def read_steps(path):
    """The walk's steps in order, and the memory it noted at each step's end: {step index: (rss, heap) KiB}."""
    steps, memory = [], {}
    with open(path) as f:
        for line in f:
            at, text = line.rstrip("\n").split(" ", 1)
            if text.startswith("origin "):
                continue
            if text.startswith("mem "):
                rss, heap, held = (int(v) for v in text.split()[1:4])
                named = [i for i, (_, name) in enumerate(steps) if name is None or not name.startswith("! ")]
                if named:
                    memory[named[-1]] = (rss, heap, held)
                continue
            if text.startswith("step "):
                steps.append((float(at), text[5:]))
            elif text == "end":
                steps.append((float(at), None))
            else:
                steps.append((float(at), "! " + text))
    return steps, memory


def status_field(pid, field):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def start_session_bus(env):
    """A private session bus with an unlocked keyring, as a desktop session has: without one, the first
    keyring read spawns a bus of its own, which no user's session pays. Returns the bus's pid or None."""
    if not shutil.which("dbus-daemon"):
        return None
    plain = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
    out = subprocess.run(["dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"],
                         check=True, capture_output=True, text=True, env=plain).stdout.split()
    address, pid = out[0], int(out[1])
    env["DBUS_SESSION_BUS_ADDRESS"] = plain["DBUS_SESSION_BUS_ADDRESS"] = address
    if shutil.which("gnome-keyring-daemon"):
        # The daemon leaves with the bus.
        subprocess.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="velk-bench",
                       env=plain, text=True, capture_output=True)
    return pid


def chat_summary(bounds, stalls, memory_by_name):
    """Each send's worst stall by the chat's length before it, in hundreds of messages."""
    sends = []
    for i, (at, name, _) in enumerate(bounds):
        if name and name.startswith("chat send "):
            end = bounds[i + 1][0] if i + 1 < len(bounds) else float("inf")
            inside = [length for start, length, _ in stalls if at <= start + length < end]
            sends.append((int(name.split()[-1]), max(inside) if inside else 0.0))
    if not sends:
        return
    print("chat: each send's worst stall (send and streamed reply; under 20 ms counts as 0), by the chat's length:")
    buckets = {}
    for length, worst in sends:
        buckets.setdefault(length // 100, []).append(worst)
    for bucket in sorted(buckets):
        values = sorted(buckets[bucket])
        over = sum(1 for v in values if v > 50)
        print(f"  {bucket * 100:4d}-{bucket * 100 + 99:<4d} messages: median {statistics.median(values):5.0f}  "
              f"max {values[-1]:5.0f} ms   {over} of {len(values)} sends over 50 ms")
    first, last = memory_by_name.get("(into the composer)"), memory_by_name.get("(chat done)")
    if first and last:
        added = 2 * len(sends)
        print(f"  resident {first[0] / 1024:.1f} -> {last[0] / 1024:.1f} MiB over {added} messages: "
              f"{(last[0] - first[0]) / added:.1f} KiB a message (heap in use {(last[1] - first[1]) / added:.1f} KiB)")


def main():
    velk = os.path.join(build, "velk")
    if not os.path.exists(velk):
        print(f"no velk in {build}: cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release && ninja -C build velk app")
        return 1
    for tool in ("Xvfb", "xdotool", "g++", "pkg-config", "openssl"):
        if not shutil.which(tool):
            print(f"{tool} is needed")
            return 1
    # Another session's server on the same number would get our window and our clicks.
    if answers(display):
        print(f"display {display} is taken: STALLS_DISPLAY=:N picks another")
        return 1
    parts = os.environ.get("STALLWALK_PARTS", "pages,theme,clock,directory").split(",")
    work = tempfile.mkdtemp(prefix="velk-stalls-")
    probe, walk, trust = build_libraries(work)
    keyring_put = build_keyring_put(work) if "chat" in parts else None
    ca_key, ca_cert = make_authority(work)
    server = serve(Certificates(work, ca_key, ca_cert))
    model = serve_model()

    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(100):
        if xvfb.poll() is not None or answers(display):
            break
        time.sleep(0.1)
    env = dict(os.environ)
    env.update(DISPLAY=display, QT_QPA_PLATFORM="xcb")
    # Keep the user's own settings out of the walk.
    home = os.path.join(work, "home")
    os.makedirs(home)
    # STALLS_CHECKLIST_ITEMS=n starts with n checklist items, as bench/checklist.py seeds them.
    if os.environ.get("STALLS_CHECKLIST_ITEMS"):
        sys.path.insert(0, here)
        from checklist import seed_home
        seed_home(home, int(os.environ["STALLS_CHECKLIST_ITEMS"]))
    stalls_log = os.path.join(work, "stalls.log")
    walk_log = os.path.join(work, "walk.log")
    driver = InputDriver(os.path.join(work, "input"), dict(env), build_pixel_watch(work))
    env.update(HOME=home, XDG_DATA_HOME=os.path.join(home, "data"), XDG_CONFIG_HOME=os.path.join(home, "config"),
               VELK_REPORT_FIRST_FRAME="1", LD_PRELOAD=f"{probe} {walk}",
               STALLPROBE_OUT=stalls_log, STALLPROBE_MIN_MS=os.environ.get("STALLPROBE_MIN_MS", "20"),
               STALLWALK_OUT=walk_log, STALLWALK_INPUT=driver.path, STALLWALK_PARTS=",".join(parts),
               **proxy_environment(server.server_address[1], ca_cert, trust))
    bus = start_session_bus(env)
    if keyring_put:
        plain = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
        subprocess.run([keyring_put, "velk", "velk.ai.modelSettings"], input=model_settings(model.server_address[1]),
                       text=True, env=plain, check=True)
    try:
        started = time.perf_counter()
        # STALLS_STDERR keeps what velk prints on stderr during the walk.
        errors = open(os.environ["STALLS_STDERR"], "w") if os.environ.get("STALLS_STDERR") else subprocess.DEVNULL
        # STALLS_WRAP runs velk under another program, e.g. "perf record -k CLOCK_MONOTONIC -g -o perf.data"
        # (the walk's log notes its origin on that clock).
        wrap = os.environ.get("STALLS_WRAP", "").split()
        command, run_env = [velk], env
        if wrap:
            # The libraries go to velk alone.
            run_env = {k: v for k, v in env.items() if k != "LD_PRELOAD"}
            command = [*wrap, "env", "LD_PRELOAD=" + env["LD_PRELOAD"], velk]
        proc = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=errors, env=run_env, text=True)
        first_frame = None
        line = proc.stdout.readline()
        if line.strip() == "shown":
            first_frame = (time.perf_counter() - started) * 1000
        load_at_start = os.getloadavg()[0]
        peak = 0
        resident = []
        while proc.poll() is None:
            rss = status_field(proc.pid, "VmRSS")
            resident.append(((time.perf_counter() - started) * 1000, rss))
            peak = max(peak, rss)
            time.sleep(0.2)
            if time.perf_counter() - started > float(os.environ.get("STALLS_TIMEOUT_S", "900")):
                proc.terminate()
        proc.wait()
    finally:
        server.shutdown()
        model.shutdown()
        xvfb.terminate()
        if bus:
            os.kill(bus, 15)

    stalls, summary = read_stalls(stalls_log)
    steps, memory = read_steps(walk_log)
    bounds = [(0.0, "start, before the first frame", None)]
    if first_frame is not None:
        bounds.append((first_frame, "start, after the first frame", None))
    for index, (at, name) in enumerate(steps):
        if name is None or not name.startswith("! "):
            if name == "start":
                # The start's memory is the first frame's row's.
                if first_frame is not None and index in memory:
                    bounds[-1] = bounds[-1][:2] + (memory[index],)
                continue
            bounds.append((at, name, memory.get(index)))
        else:
            print(f"  note at {at:.0f} ms: {name[2:]}")
    if first_frame is not None:
        print(f"first frame {first_frame:.0f} ms after launch; {os.cpu_count()} cores, load average "
              f"{load_at_start:.1f} at the start, {os.getloadavg()[0]:.1f} at the end")
    print(f"worst stall per step (ms; probe every 1 ms, stalls under {env['STALLPROBE_MIN_MS']} ms not logged), the"
          " UI thread's running time inside it (the rest was waiting: for a core, the X server, a lock), the"
          " step's turns over 50 ms, then resident memory and the heap in use at the step's end, and what the"
          " step added:")
    worst_after = 0.0
    last_memory = None
    quiet = os.environ.get("STALLS_LIST_SENDS") != "1"
    for i, (at, name, step_memory) in enumerate(bounds):
        if name is None:
            break
        end = bounds[i + 1][0] if i + 1 < len(bounds) else float("inf")
        # A stall belongs to the step it ended in: the probe's call may be sent just before the
        # step's click that blocks it.
        inside = [(length, running) for start, length, running in stalls if at <= start + length < end]
        worst, worst_running = max(inside, key=lambda s: s[0]) if inside else (0.0, None)
        over = sum(1 for length, _ in inside if length > 50)
        if i > 0:
            worst_after = max(worst_after, worst)
        if quiet and name.startswith("chat send "):
            last_memory = step_memory or last_memory
            continue
        mark = "" if i == 0 or worst <= 50 else "   <- over 50 ms"
        threshold = env["STALLPROBE_MIN_MS"]
        shown = f"{worst:6.0f}" if inside else f"{'<' + threshold:>6}"
        shown += f" ({worst_running:3.0f} running)" if worst_running is not None else "              "
        shown += f"  {over:2d} over 50"
        # Resident memory and heap at the step's end as the walk read them in the process (else as
        # sampled from outside), and what the step added.
        grew = ""
        if step_memory:
            rss, heap, held = step_memory
            if last_memory:
                grew = (f"   [{rss / 1024:.1f} MiB {(rss - last_memory[0]) / 1024:+.1f}, heap {heap / 1024:.1f} MiB "
                        f"{(heap - last_memory[1]) / 1024:+.1f} of {held / 1024:.1f} held]")
            else:
                grew = f"   [{rss / 1024:.1f} MiB, heap {heap / 1024:.1f} MiB of {held / 1024:.1f} held]"
            last_memory = step_memory
        else:
            before = [rss for t, rss in resident if t < at]
            after = [rss for t, rss in resident if t < end]
            if before and after and after[-1] and before[-1]:
                grew = f"   [{after[-1] / 1024:.0f} MiB, {(after[-1] - before[-1]) / 1024:+.1f}]"
        print(f"  {shown}  {name}{mark}{grew}")
    print(f"worst after the first frame: {worst_after:.0f} ms (goal <= 50); peak resident {peak / 1024:.0f} MiB")
    marks = [m for (_, name, m) in bounds if m]
    if len(marks) > 1:
        (rss0, heap0, _), (rss1, heap1, held1) = marks[0], marks[-1]
        print(f"after the walk: resident {rss1 / 1024:.1f} MiB ({(rss1 - rss0) / 1024:+.1f} since start), heap in use "
              f"{heap1 / 1024:.1f} MiB ({(heap1 - heap0) / 1024:+.1f}), heap held {held1 / 1024:.1f} MiB")
    # The memory the walk noted at each named step's end: a step's row holds the mark of the step
    # before the next one began.
    memory_by_name = {}
    for (at, name, step_memory) in bounds:
        if name and step_memory:
            memory_by_name[name] = step_memory
    chat_summary(bounds, stalls, memory_by_name)
    if "chat" in parts:
        print(f"model server: {model.answered} replies streamed")
    for label, changed in driver.watched:
        if changed is None:
            print(f"{label}: no change within 5 s of the click")
            continue
        tenth, first, last = changed
        print(f"{label}: {tenth:.0f} ms from the click to the first picture showing 10 % of the change "
              f"(goal <= 50; first changed pixel {first:.0f} ms, last change {last:.0f} ms)")
    print(f"input: {driver.sent} requests sent through xdotool")
    # A walk cut short shows here: velk left before the walk's end (a signal as a negative number).
    if not any(name is None for _, name in steps):
        print(f"the walk did not reach its end: velk exited with {proc.returncode}")
    elif proc.returncode != 0:
        print(f"velk exited with {proc.returncode}")
    if summary:
        print("probe:", summary)
    print(f"logs in {work}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
