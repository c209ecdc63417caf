#!/usr/bin/python3
"""Prints two pixels of each cell of a picture of text art (python3-pil).

Usage: png_cell_colours.py PICTURE CELL_WIDTH. Cells are CELL_WIDTH x 16 pixels; for
each cell, row by row, one line holds the RRGGBB of its pixel at (3, 2), in the upper
half, and at (3, 13), in the lower half.
"""
import sys

from PIL import Image


def main(path, cell_width):
    picture = Image.open(path).convert("RGB")
    pixels = picture.load()
    lines = []
    for y0 in range(0, picture.height - 15, 16):
        for x0 in range(0, picture.width - cell_width + 1, cell_width):
            top, bottom = pixels[x0 + 3, y0 + 2], pixels[x0 + 3, y0 + 13]
            lines.append("%02x%02x%02x %02x%02x%02x" % (top + bottom))
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
