#!/usr/bin/env python3
"""`morvex --export png` against the ansilove command, file by file, runs interleaved.

Each file of the shared art folder and four generated busy ANSI files of 1, 2, 4 and
16 MB (colour changes, cursor moves and line ends, as the import benchmark makes them)
is converted RUNS times by each program; the figure is the median time per file and
the median of the per-file ratios (MORVEX's time over ansilove's). Both run with a
private home.

    bench/png_against_ansilove.py [BUILD] [SHARED_ART] [RUNS]
"""
import os
import statistics
import subprocess
import sys
import tempfile
import time


def busy_ansi(size):
    out = bytearray()
    n = 0
    while len(out) < size:
        out += b"\x1b[%d;%dm" % (30 + n % 8, 40 + n // 8 % 8)
        out += b"\xdb" if n % 3 else b"A"
        out += b"xy"
        if n % 23 == 0:
            out += b"\x1b[3C"
        if n % 29 == 0:
            out += b"\r\n"
        n += 1
    return bytes(out[:size])


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env, check=False)
    return (time.perf_counter() - start) * 1000


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build")
    art = sys.argv[2] if len(sys.argv) > 2 else os.path.join(root, "..", "shared", "art")
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 5
    morvex = os.path.join(build, "morvex")
    with tempfile.TemporaryDirectory() as work:
        env = dict(os.environ, HOME=work, XDG_CONFIG_HOME=work + "/config", XDG_STATE_HOME=work + "/state")
        files = sorted(os.path.join(art, f) for f in os.listdir(art)
                       if f.lower().endswith((".ans", ".asc", ".bin", ".xb")))
        for mb in (1, 2, 4, 16):
            path = os.path.join(work, "busy-%dmb.ans" % mb)
            with open(path, "wb") as f:
                f.write(busy_ansi(mb << 20))
            files.append(path)
        ours, theirs, ratios = [], [], []
        for path in files:
            extra = ["-c", "80"] if path.endswith(".bin") else []
            m, a = [], []
            for _ in range(runs):
                m.append(timed([morvex, "--export", "png", "-o", work + "/m.png", path], env))
                a.append(timed(["ansilove", "-q"] + extra + ["-o", work + "/a.png", path], env))
            mm, am = statistics.median(m), statistics.median(a)
            ours.append(mm)
            theirs.append(am)
            ratios.append(mm / am)
            print("%-60s morvex %8.1f ms  ansilove %8.1f ms  %5.2f" % (os.path.basename(path)[:60], mm, am, mm / am))
        print("median per file: morvex %.1f ms, ansilove %.1f ms; median ratio %.2f (target <= 0.8)"
              % (statistics.median(ours), statistics.median(theirs), statistics.median(ratios)))


if __name__ == "__main__":
    main()
