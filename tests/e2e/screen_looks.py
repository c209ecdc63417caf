#!/usr/bin/env python3
"""Reads `tmux capture-pane -p -e` on standard input and prints the screen as it looks:
one line per row, one token per cell. A blank shows only its background (its
foreground and bold cannot be seen), so two screens that look the same print the same
however their blanks were written. tmux leaves out the cells that a clear filled,
whatever their background, so the blanks at the end of a row are left out too."""
import re
import sys

SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def apply(params, pen):
    ps = [int(p) if p else 0 for p in params.replace(":", ";").split(";")] if params else [0]
    i = 0
    while i < len(ps):
        p = ps[i]
        if p == 0:
            pen.update(fg="d", bg="d", bold=False, blink=False, reverse=False)
        elif p in (1, 5, 7):
            pen[{1: "bold", 5: "blink", 7: "reverse"}[p]] = True
        elif p in (22, 25, 27):
            pen[{22: "bold", 25: "blink", 27: "reverse"}[p]] = False
        elif 30 <= p <= 37 or 90 <= p <= 97:
            pen["fg"] = str(p - 30 if p < 90 else p - 82)
        elif 40 <= p <= 47 or 100 <= p <= 107:
            pen["bg"] = str(p - 40 if p < 100 else p - 92)
        elif p == 39:
            pen["fg"] = "d"
        elif p == 49:
            pen["bg"] = "d"
        elif p in (38, 48) and i + 2 < len(ps) and ps[i + 1] == 5:
            pen["fg" if p == 38 else "bg"] = str(ps[i + 2])
            i += 2
        i += 1


def looks(line, pen):
    cells, pos = [], 0
    for m in SGR.finditer(line + "\x1b[m"):
        for ch in line[pos:m.start()]:
            fg, bg = (pen["bg"], pen["fg"]) if pen["reverse"] else (pen["fg"], pen["bg"])
            if ch == " ":
                cells.append("_/" + bg)
            else:
                cells.append("%s/%s/%s%s%s" % (ch, bg, fg, "b" if pen["bold"] else "", "k" if pen["blink"] else ""))
        if m.end() <= len(line):
            apply(m.group(1), pen)
        pos = m.end()
    return cells


pen = dict(fg="d", bg="d", bold=False, blink=False, reverse=False)
for row in sys.stdin.read().split("\n"):
    cells = looks(row, pen)
    while cells and cells[-1].startswith("_/"):
        cells.pop()
    print(" ".join(cells))
