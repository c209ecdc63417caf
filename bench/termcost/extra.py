#!/usr/bin/env python3
"""The terminal figures that termcost.py does not take, side by side with its baseline:
1000-key bursts, start-up with a busy file, system calls per key, and idle with a
dialog or markers shown. Runs are interleaved (baseline, MORVEX, baseline, ...), and
the sessions are termcost.py's own pseudo-terminals (80 x 25, xterm-256color).

    extra.py --termcost PATH/termcost.py --suite suite.json [--termcost-json FILE]

With --termcost-json (the last line termcost.py printed for the same suite), the
table at the end also holds its key figures, every figure as a ratio to the
baseline beside its target.
"""

import argparse
import importlib.util
import json
import os
import select
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

BURST = 1000


def load_termcost(path):
    spec = importlib.util.spec_from_file_location("termcost", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


# The baseline's screen as a 4000-byte page (character, attribute): its glyphs, its
# eight colours turned into VGA ones (curses has red 1 and blue 4, VGA the other way
# round) and bold as the bright foreground.
def busy_page():
    vga = [0, 4, 2, 6, 1, 5, 3, 7]
    glyphs = b"ABCDEFGHIJKLMNOPQRSTUVWXYZ"
    out = bytearray()
    for y in range(25):
        for x in range(80):
            f, b = (x + y) % 8, (x // 3 + 2 * y) % 8
            if f == b:
                f = 7 - b
            attr = vga[f] | vga[b] << 4 | (8 if (x + y) % 3 == 0 else 0)
            out += bytes([glyphs[(x * 7 + y) % 26], attr])
    return bytes(out)


class Runner:
    def __init__(self, tc, target, env, work, quiet=0.1):
        self.tc, self.t, self.env, self.work, self.quiet = tc, target, env, work, quiet

    def session(self, argv=None):
        return self.tc.Session(argv or self.t["argv"], self.env, self.t.get("cwd"), 80, 25)

    def started(self, argv=None, setup=True):
        s = self.session(argv)
        st = s.pump(self.quiet, 30.0, 30.0)
        if setup and self.t.get("setup_keys"):
            s.send(self.tc.parse_keys(self.t["setup_keys"]))
            s.wait_for(self.t.get("setup_delay", 0.5))
            s.pump(self.quiet, self.quiet, 30.0)
        return s, st

    def stop(self, s):
        s.stop(self.tc.parse_keys(self.t.get("quit_keys", "")))

    # Keys of one burst: `kind` presses with the target's reset every 70, as one write.
    def burst_bytes(self, s, kind):
        keys = self.tc.parse_keys(self.t["keys_" + kind])
        reset = self.tc.parse_keys(self.t.get("reset_keys", ""))
        out = b""
        for i in range(BURST):
            if reset and i and i % 70 == 0:
                out += self.tc.render_keys(reset, s.app_cursor)
            out += self.tc.render_keys(keys, s.app_cursor)
        return out

    def burst(self, kind):
        s, _ = self.started()
        try:
            s.pump(0.3, 0.3, 5.0)
            s.drain()
            data = self.burst_bytes(s, kind)
            ns0 = self.tc.tree_cpu_ns(s.pid)
            t0 = time.monotonic()
            n, last = write_all_reading(s, data)
            # then until 0.3 s of quiet
            r = s.pump(0.3, 0.3, 30.0)
            if r["last"] is not None:
                last = r["t0"] + r["last"]
            n += r["bytes"]
            ns1 = self.tc.tree_cpu_ns(s.pid)
            return {"settle_ms": round((last - t0) * 1000, 3), "bytes": n,
                    "cpu_ms": round((ns1 - ns0) / 1e6, 3)}
        finally:
            self.stop(s)

    def busy_startup(self, busy_file):
        argv = self.t["argv"] + ([busy_file] if self.t["label"] != "baseline" else [])
        s, st = self.started(argv, setup=False)
        self.stop(s)
        return {"ms": round(st["last"] * 1000, 3) if st["last"] else None, "bytes": st["bytes"]}

    def idle(self, keys, seconds):
        s, _ = self.started()
        try:
            if keys:
                s.send(self.tc.parse_keys(keys))
                s.pump(0.3, 0.3, 5.0)
            # The undo journal is synced once, a second after the last change.
            s.wait_for(1.5)
            x0, n0 = self.tc.tree_ctxsw(s.pid), self.tc.tree_cpu_ns(s.pid)
            b, _ = s.wait_for(seconds)
            x1, n1 = self.tc.tree_ctxsw(s.pid), self.tc.tree_cpu_ns(s.pid)
            return {"cpu_ms": round((n1 - n0) / 1e6, 3), "ctx_switches": x1 - x0, "bytes": b}
        finally:
            self.stop(s)

    # System calls of `presses` moves, each waited for, under strace -c.
    def syscalls(self, presses):
        log = os.path.join(self.work, "strace-%s-%d" % (self.t["label"], presses))
        argv = ["strace", "-f", "-c", "-o", log] + self.t["argv"]
        s, _ = self.started(argv)
        try:
            keys = self.tc.parse_keys(self.t["keys_move"])
            reset = self.tc.parse_keys(self.t.get("reset_keys", ""))
            for i in range(presses):
                if reset and i and i % 70 == 0:
                    s.send(reset)
                    s.pump(0.02, 1.0, 5.0)
                s.send(keys)
                s.pump(0.02, 1.0, 5.0)
        finally:
            self.stop(s)
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and not os.path.exists(log):
            time.sleep(0.05)
        time.sleep(0.2)
        total = 0
        with open(log) as f:
            for line in f:
                parts = line.split()
                if len(parts) >= 5 and parts[0] == "100.00" and parts[-1] == "total":
                    total = int(parts[3])
        os.unlink(log)
        return total


# Writes `data` while reading what the program sends, so that neither side's buffer
# stops the other. Returns the bytes read and the time of the last one.
def write_all_reading(s, data):
    import fcntl
    flags = fcntl.fcntl(s.fd, fcntl.F_GETFL)
    fcntl.fcntl(s.fd, fcntl.F_SETFL, flags | os.O_NONBLOCK)
    n, last = 0, time.monotonic()
    try:
        while data:
            r, w, _ = select.select([s.fd], [s.fd], [], 5.0)
            if r:
                got = s._read()
                if got:
                    n += len(got)
                    last = time.monotonic()
            if w:
                try:
                    sent = os.write(s.fd, data[:1024])
                    data = data[sent:]
                except BlockingIOError:
                    pass
    finally:
        fcntl.fcntl(s.fd, fcntl.F_SETFL, flags)
    return n, last


def median(xs):
    xs = [x for x in xs if isinstance(x, (int, float))]
    return round(statistics.median(xs), 3) if xs else None


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--termcost", required=True)
    p.add_argument("--suite", required=True)
    p.add_argument("--termcost-json", default=None)
    p.add_argument("--runs", type=int, default=None)
    p.add_argument("--idle", type=float, default=3.0)
    p.add_argument("--no-strace", action="store_true")
    opt = p.parse_args()

    tc = load_termcost(opt.termcost)
    suite = json.load(open(opt.suite))
    runs = opt.runs or suite.get("runs", 5)
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "TERM": "xterm-256color", "LANG": "C.UTF-8",
           "SHELL": "/bin/sh", "USER": "bench", "LOGNAME": "bench"}
    work = tempfile.mkdtemp(prefix="morvex-bench.")
    for d in ("home", "home/.config", "home/.local/state", "home/.local/share", "home/.cache"):
        os.makedirs(os.path.join(work, d), exist_ok=True)
    home = os.path.join(work, "home")
    env.update({"HOME": home, "XDG_CONFIG_HOME": home + "/.config", "XDG_STATE_HOME": home + "/.local/state",
                "XDG_DATA_HOME": home + "/.local/share", "XDG_CACHE_HOME": home + "/.cache"})
    busy = os.path.join(work, "BUSY.SCN")
    with open(busy, "wb") as f:
        f.write(busy_page())

    runners = []
    for t in suite["targets"]:
        t = dict(t)
        t["argv"] = [os.path.abspath(t["cmd"])]
        t["cwd"] = work
        runners.append(Runner(tc, t, env, work))
    by = {r.t["label"]: r for r in runners}
    morvex = by["morvex"]

    results = {r.t["label"]: {} for r in runners}

    def add(label, key, value):
        results[label].setdefault(key, []).append(value)

    for i in range(runs):
        print("extra: run %d/%d" % (i + 1, runs), file=sys.stderr)
        for r in runners:
            lab = r.t["label"]
            kinds = ("draw",) if lab == "morvex-trail" else ("draw", "move")
            for kind in kinds:
                b = r.burst(kind)
                add(lab, "burst_%s_settle_ms" % kind, b["settle_ms"])
                add(lab, "burst_%s_bytes" % kind, b["bytes"])
                add(lab, "burst_%s_cpu_ms" % kind, b["cpu_ms"])
            if lab != "morvex-trail":
                add(lab, "busy_startup_ms", r.busy_startup(busy)["ms"])
    # Idle: the plain editor, the main menu open, and half-block markers shown.
    scenarios = {"idle_plain": "", "idle_menu": "<esc>", "idle_markers": "t~bBb"}
    for name, keys in scenarios.items():
        v = morvex.idle(keys, opt.idle)
        results["morvex"][name + "_cpu_ms"] = [v["cpu_ms"]]
        results["morvex"][name + "_ctx"] = [v["ctx_switches"]]
    if not opt.no_strace and shutil.which("strace"):
        for r in (by["baseline"], morvex):
            low, high = r.syscalls(60), r.syscalls(180)
            results[r.t["label"]]["syscalls_per_move"] = [round((high - low) / 120, 2)]
    shutil.rmtree(work, ignore_errors=True)

    med = {lab: {k: median(v) for k, v in d.items()} for lab, d in results.items()}
    if opt.termcost_json:
        line = open(opt.termcost_json).read().strip().splitlines()[-1]
        for t in json.loads(line)["targets"]:
            for k, v in t["median"].items():
                med.setdefault(t["label"], {})[k] = v

    # Drawing is the draw flag's trail (F6, then Right plots each cell it reaches), one
    # key a cell as the baseline's; Space then Right is the plot key's figure.
    trail = "morvex-trail" if "morvex-trail" in med else "morvex"
    rows = [
        ("bytes per drawing key (trail)", "draw.bytes_per_key", "<= 0.85", trail),
        ("draw latency, median ms", "draw.lat_last_ms_median", "<= 1.0", trail),
        ("draw latency, mean ms", "draw.lat_last_ms_mean", "<= 1.0", trail),
        ("draw CPU per key ms", "draw.cpu_ms_per_key_sched", "<= 1.0", trail),
        ("bytes per plot (Space, Right)", "draw.bytes_per_key", "", "morvex"),
        ("plot CPU per Space, Right ms", "draw.cpu_ms_per_key_sched", "", "morvex"),
        ("move latency, median ms", "move.lat_last_ms_median", "<= 1.0", "morvex"),
        ("move latency, mean ms", "move.lat_last_ms_mean", "<= 1.0", "morvex"),
        ("move CPU per key ms", "move.cpu_ms_per_key_sched", "<= 1.0", "morvex"),
        ("1000 draws burst: settle ms", "burst_draw_settle_ms", "<= 0.5", trail),
        ("1000 draws burst: bytes", "burst_draw_bytes", "<= 0.2", trail),
        ("1000 draws burst: CPU ms", "burst_draw_cpu_ms", "", trail),
        ("1000 moves burst: settle ms", "burst_move_settle_ms", "<= 0.5", "morvex"),
        ("1000 moves burst: bytes", "burst_move_bytes", "<= 0.2", "morvex"),
        ("startup to last byte ms", "startup.ms", "<= 0.9", "morvex"),
        ("startup with a busy file ms", "busy_startup_ms", "<= 1.1", "morvex"),
        ("system calls per move", "syscalls_per_move", "", "morvex"),
        ("idle CPU ms over %gs: plain" % opt.idle, "idle_plain_cpu_ms", "0", "morvex"),
        ("idle CPU ms: main menu open", "idle_menu_cpu_ms", "0", "morvex"),
        ("idle CPU ms: half-block markers", "idle_markers_cpu_ms", "0", "morvex"),
        ("idle context switches: menu, markers", None, "0", "morvex"),
    ]
    base = med.get("baseline", {})
    table = []
    for label, key, target, which in rows:
        mv = med.get(which, {})
        if key is None:
            table.append([label, "-", "%s, %s" % (mv.get("idle_menu_ctx"), mv.get("idle_markers_ctx")), "-", target])
            continue
        b, m = base.get(key), mv.get(key)
        ratio = "%.2f" % (m / b) if isinstance(b, (int, float)) and isinstance(m, (int, float)) and b else "-"
        table.append([label, "-" if b is None else b, "-" if m is None else m, ratio, target])
    print(tc.table(["figure (median of %d)" % runs, "baseline", "morvex", "ratio", "target"], table))
    print(json.dumps({"tool": "termcost-extra", "runs": runs, "median": med}))


if __name__ == "__main__":
    main()
