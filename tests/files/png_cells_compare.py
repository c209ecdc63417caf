#!/usr/bin/python3
# Compares two renderings of text art cell by cell (8 x 16 pixels a cell) over the
# rows and columns both hold. Prints "cells N", "different M" and "rows A B" (the
# rows of each picture).
# Usage: png_cells_compare.py FIRST.png SECOND.png
import sys

from PIL import Image

CELL_W, CELL_H = 8, 16


def main(first_path, second_path):
    first = Image.open(first_path).convert("RGB")
    second = Image.open(second_path).convert("RGB")
    rows = min(first.height, second.height) // CELL_H
    cols = min(first.width, second.width) // CELL_W
    a, b = first.load(), second.load()
    different = 0
    for row in range(rows):
        for col in range(cols):
            x0, y0 = col * CELL_W, row * CELL_H
            if any(a[x, y] != b[x, y] for y in range(y0, y0 + CELL_H) for x in range(x0, x0 + CELL_W)):
                different += 1
    print("cells", rows * cols)
    print("different", different)
    print("rows", first.height // CELL_H, second.height // CELL_H)


main(sys.argv[1], sys.argv[2])
