#!/usr/bin/python3
"""Shows an ANSI colour screen file on an independent terminal emulator (pyte).

The file is decoded as CP437 and fed to an 80 x 25 pyte screen. Each cell is
printed on its own line, row by row: the CP437 code of its character, the ANSI
digits of its foreground and background (-1 for the terminal's default) and 1
when it is bold. pyte keeps no blink attribute.
"""
import sys

import pyte

COLOURS = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def digit(name):
    return COLOURS.index(name) if name in COLOURS else -1


def main(path):
    with open(path, "rb") as f:
        text = f.read().decode("cp437")
    screen = pyte.Screen(80, 25)
    pyte.Stream(screen).feed(text)
    lines = []
    for row in range(25):
        for col in range(80):
            cell = screen.buffer[row][col]
            code = cell.data.encode("cp437")[0] if cell.data else 32
            lines.append(f"{code} {digit(cell.fg)} {digit(cell.bg)} {int(cell.bold)}")
    sys.stdout.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
