#!/usr/bin/python3
# Renders an art file and MORVEX's save of its page with ansilove, and compares the
# two pictures cell by cell over the rows both hold (at most 25, unless --every-row).
# Usage: ansilove_compare.py ORIGINAL SAVED [--ice] [--columns N] [--every-row] [--saved-as-is]
# (N: the columns of a .bin original, 80 unless given; the save is read as an 80-column
# BIN unless --saved-as-is, which lets ansilove go by its name)
# Prints "cells N" (cells compared), "different N", then "row col" of each cell that
# differs.
import subprocess
import sys
import tempfile

from PIL import Image

CELL_W, CELL_H = 8, 16


def render(path, out, extra):
    subprocess.run(["ansilove", "-q", "-o", out] + extra + [path], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return Image.open(out).convert("RGB")


def main():
    args = sys.argv[1:]
    original, saved = args[0], args[1]
    ice = "--ice" in args
    columns = int(args[args.index("--columns") + 1]) if "--columns" in args else 80
    with tempfile.TemporaryDirectory() as tmp:
        extra = ["-i"] if ice else []
        first = render(original, tmp + "/original.png", extra + (["-c", str(columns)] if original.lower().endswith(".bin") else []))
        as_is = "--saved-as-is" in args
        second = render(saved, tmp + "/saved.png", extra + ([] if as_is else ["-t", "bin", "-c", "80"]))
        rows = min(first.height, second.height) // CELL_H
        if "--every-row" not in args:
            rows = min(rows, 25)
        cols = min(first.width, second.width) // CELL_W
        a, b = first.load(), second.load()
        different = []
        for row in range(rows):
            for col in range(cols):
                same = True
                for y in range(row * CELL_H, (row + 1) * CELL_H):
                    for x in range(col * CELL_W, (col + 1) * CELL_W):
                        if a[x, y] != b[x, y]:
                            same = False
                            break
                    if not same:
                        break
                if not same:
                    different.append((row, col))
        print("cells", rows * cols)
        print("different", len(different))
        for row, col in different:
            print(row, col)


main()
