#!/usr/bin/python3
# Checks the colours of a page, cell by cell, against ansilove's picture of the art
# file it was read from. The page comes as a dump: "COLUMNS ROWS", then one line a
# cell, row by row: "CHARACTER FGRRGGBB BGRRGGBB" (decimal, then hex). Which pixels of
# a cell are its foreground comes from ansilove too: the same characters in white on
# black, as an XBin in the original's font. ansilove does not draw 38;2 and 48;2:
# with --as-t, the original is drawn with them written as PabloDraw's t, which it
# draws (black as 30 and 40, which t cannot say), and without its OSC strings, which
# MORVEX skips and ansilove shows as text.
# Usage: ansilove_cell_colours.py ORIGINAL DUMP [--ice] [--font-from FILE.xb] [--as-t]
# Prints "cells N" (cells compared), "different N", then up to ten differing cells as
# "row col fg bg pixel" (hex).
import re
import struct
import subprocess
import sys
import tempfile

from PIL import Image

CELL_W = 8


def render(path, out, extra):
    subprocess.run(["ansilove", "-q", "-o", out] + extra + [path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(out).convert("RGB")


# The XBin font of a file (bytes and height), or none.
def xbin_font(path):
    data = open(path, "rb").read()
    height, flags = data[9], data[10]
    if not flags & 2:
        return b"", 16
    start = 11 + (48 if flags & 1 else 0)
    return data[start:start + height * 256], height


# The art with each 38;2;r;g;b and 48;2;r;g;b of its SGR sequences as a t sequence,
# in the order the parameters came.
def as_t(data):
    def sgr(match):
        params = match.group(1).decode().split(";")
        out, plain, i = [], [], 0
        while i < len(params):
            if params[i] in ("38", "48") and i + 4 < len(params) and params[i + 1] == "2":
                if plain:
                    out.append("\x1b[%sm" % ";".join(plain))
                    plain = []
                rgb = params[i + 2:i + 5]
                side = "1" if params[i] == "38" else "0"
                black = all(int(v or 0) == 0 for v in rgb)
                out.append(("\x1b[%sm" % ("30" if side == "1" else "40")) if black else "\x1b[%s;%st" % (side, ";".join(rgb)))
                i += 5
            else:
                plain.append(params[i])
                i += 1
        if plain:
            out.append("\x1b[%sm" % ";".join(plain))
        return "".join(out).encode()
    data = re.sub(rb"\x1b\][^\x07\x1b]*(\x07|\x1b\\)", b"", data)
    return re.sub(rb"\x1b\[([0-9;]*)m", sgr, data)


def mask_file(path, columns, rows, characters, font, height):
    header = b"XBIN\x1a" + struct.pack("<HHBB", columns, rows, height, 2 if font else 0)
    cells = b"".join(bytes([ch, 0x0F]) for ch in characters)
    with open(path, "wb") as f:
        f.write(header + font + cells)


def main():
    args = sys.argv[1:]
    original, dump = args[0], args[1]
    font, height = xbin_font(args[args.index("--font-from") + 1]) if "--font-from" in args else (b"", 16)
    lines = open(dump).read().split("\n")
    columns, rows = map(int, lines[0].split())
    cells = [line.split() for line in lines[1:1 + columns * rows]]
    with tempfile.TemporaryDirectory() as tmp:
        extra = ["-i"] if "--ice" in args else []
        if not original.lower().endswith(".xb"):
            extra += ["-c", str(columns)]
        if "--as-t" in args:
            with open(tmp + "/as_t.ans", "wb") as f:
                f.write(as_t(open(original, "rb").read()))
            original = tmp + "/as_t.ans"
        art = render(original, tmp + "/art.png", extra)
        mask_file(tmp + "/mask.xb", columns, rows, [int(c[0]) for c in cells], font, height)
        mask = render(tmp + "/mask.xb", tmp + "/mask.png", [])
        shown_rows = min(rows, art.height // height, mask.height // height)
        a, m = art.load(), mask.load()
        different = []
        for row in range(shown_rows):
            for col in range(min(columns, art.width // CELL_W)):
                _, fg, bg = cells[row * columns + col]
                want = {True: int(fg, 16), False: int(bg, 16)}
                for y in range(row * height, (row + 1) * height):
                    bad = [a[x, y] for x in range(col * CELL_W, (col + 1) * CELL_W)
                           if (lambda p: p[0] << 16 | p[1] << 8 | p[2])(a[x, y]) != want[m[x, y] != (0, 0, 0)]]
                    if bad:
                        different.append((row, col, fg, bg, "%02x%02x%02x" % bad[0]))
                        break
        print("cells", shown_rows * columns)
        print("different", len(different))
        for d in different[:10]:
            print(*d)


main()
