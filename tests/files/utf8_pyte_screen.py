#!/usr/bin/python3
"""Shows a UTF-8 ANSI file on an independent terminal emulator (pyte).

Usage: utf8_pyte_screen.py FILE COLUMNS. The file is fed to a pyte screen one row
taller than the page (so that the last line end does not scroll it), with each line
feed as a terminal's output processing sends it (CR LF). Each cell of the first 25
rows is printed on its own line: the Unicode code point of its character, its
foreground and background as ANSI digits (background 8-15 for 100-107, -1 for the
terminal's default), and 1 or 0 for bold and for blink (-1 where pyte keeps no blink).
"""
import sys

import pyte
import pyte.graphics

COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
# pyte gives 100-107 the same names as 40-47; tell them apart.
for code in range(100, 108):
    pyte.graphics.BG_AIXTERM[code] = "bright" + COLOURS[code - 100]


def digit(name):
    if name in COLOURS:
        return COLOURS.index(name)
    if name.startswith("bright") and name[6:] in COLOURS:
        return 8 + COLOURS.index(name[6:])
    return -1


def main(path, columns):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8").replace("\n", "\r\n")
    screen = pyte.Screen(columns, 26)
    pyte.Stream(screen).feed(text)
    lines = []
    for row in range(25):
        for col in range(columns):
            cell = screen.buffer[row][col]
            code = ord(cell.data) if cell.data else 32
            lines.append(f"{code} {digit(cell.fg)} {digit(cell.bg)} {int(cell.bold)} {int(getattr(cell, 'blink', -1))}")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]))
