#!/usr/bin/env python3
"""Writes a tall piece of ANSI art for the benchmarks: ROWS rows of 80 columns (10,000
by default, about 1 MB), each a run of shades and letters in colours that change
along the row, as drawn art does, with a SAUCE record giving its size.

    bench/tall_ansi.py OUT.ANS [ROWS]
"""

import random
import struct
import sys


def row(y, rnd):
    out = bytearray(b"\x1b[%d;%dm" % (rnd.choice((0, 1)), 40 + rnd.randrange(8)))
    x = 0
    while x < 80:
        n = min(80 - x, rnd.randint(20, 40))
        out += b"\x1b[%dm" % (30 + rnd.randrange(8))
        glyphs = b"\xb0\xb1\xb2\xdb" if (x + y) % 3 else b"MORVEX-art "
        out += bytes(glyphs[(x + k + y) % len(glyphs)] for k in range(n))
        x += n
    return bytes(out)  # 80 columns: the next row starts where this one wraps


def sauce(rows, size):
    return (b"\x1aSAUCE00" + b"tall benchmark piece".ljust(35) + b"MORVEX bench".ljust(20) +
            b"".ljust(20) + b"20261231" + struct.pack("<IBBHHHHBB", size, 1, 1, 80, rows, 0, 0, 0, 0) +
            b"\0" * 22)


def main():
    path, rows = sys.argv[1], int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    rnd = random.Random(7)
    body = b"".join(row(y, rnd) for y in range(rows))
    with open(path, "wb") as f:
        f.write(body + sauce(rows, len(body)))


if __name__ == "__main__":
    main()
