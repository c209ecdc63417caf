#!/usr/bin/python3
"""Shows a UTF-8 ANSI file on an independent terminal emulator (pyte).

Usage: utf8_pyte_screen.py FILE COLUMNS [rgb]. The file is fed to a pyte screen one
row taller than the page (so that the last line end does not scroll it), with each
line feed as a terminal's output processing sends it (CR LF). Each cell of the first
25 rows is printed on its own line: the Unicode code point of its character, its
foreground and background as ANSI digits (8-15 for 90-97 and 100-107, -1 for the
terminal's default), and 1 or 0 for bold and for blink (-1 where pyte keeps no blink).
With rgb, the foreground and background are printed instead as the RRGGBB the cell
shows (the 16 as the VGA shows them), or "default".
"""
import sys

import pyte
import pyte.graphics

COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]
# pyte gives 90-97 and 100-107 the same names as 30-37 and 40-47; tell them apart.
for code in range(8):
    pyte.graphics.FG_AIXTERM[90 + code] = "bright" + COLOURS[code]
    pyte.graphics.BG_AIXTERM[100 + code] = "bright" + COLOURS[code]
# The VGA's 16 in ANSI order (red 1, green 2, blue 4), dark then bright.
VGA = ["000000", "aa0000", "00aa00", "aa5500", "0000aa", "aa00aa", "00aaaa", "aaaaaa",
       "555555", "ff5555", "55ff55", "ffff55", "5555ff", "ff55ff", "55ffff", "ffffff"]


def digit(name):
    if name in COLOURS:
        return COLOURS.index(name)
    if name.startswith("bright") and name[6:] in COLOURS:
        return 8 + COLOURS.index(name[6:])
    return -1


def rgb(name):
    d = digit(name)
    return VGA[d] if d >= 0 else name


def main(path, columns, mode):
    with open(path, "rb") as f:
        text = f.read().decode("utf-8").replace("\n", "\r\n")
    screen = pyte.Screen(columns, 26)
    pyte.Stream(screen).feed(text)
    lines = []
    for row in range(25):
        for col in range(columns):
            cell = screen.buffer[row][col]
            code = ord(cell.data) if cell.data else 32
            if mode == "rgb":
                lines.append(f"{code} {rgb(cell.fg)} {rgb(cell.bg)}")
            else:
                lines.append(f"{code} {digit(cell.fg)} {digit(cell.bg)} {int(cell.bold)} {int(getattr(cell, 'blink', -1))}")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1], int(sys.argv[2]), sys.argv[3] if len(sys.argv) > 3 else "")
