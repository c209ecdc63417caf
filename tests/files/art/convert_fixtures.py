#!/usr/bin/python3
# Makes the converted_bs-alove.* fixtures: the first 25 rows of ansilove's public
# tests/bs-alove.bin (blink bits cleared) written as Artworx ADF, iCE Draw IDF,
# TundraDraw, PCBoard and Avatar, with the VGA font as ansilove draws it. Run in this
# directory: convert_fixtures.py ansilove__tests_bs-alove.bin (needs ansilove and
# python3-pil). ansilove renders the first four exactly as it renders the source rows.
import subprocess
import sys
from PIL import Image
src = open(sys.argv[1], 'rb').read()[:25 * 160]
cells = [(src[i], src[i + 1] & 0x7F) for i in range(0, len(src), 2)]
# The VGA font as ansilove draws it: every glyph, white on black.
open('/tmp/morvex-glyphs.bin', 'wb').write(bytes(b for i in range(256) for b in (i, 0x0F)))
subprocess.run(['ansilove', '-q', '-t', 'bin', '-c', '16', '-o', '/tmp/morvex-glyphs.png', '/tmp/morvex-glyphs.bin'], check=True)
im = Image.open('/tmp/morvex-glyphs.png').convert('RGB'); px = im.load()
font = bytearray()
for g in range(256):
    for y in range(16):
        row = 0
        for x in range(8):
            if px[(g % 16) * 8 + x, (g // 16) * 16 + y] != (0, 0, 0): row |= 0x80 >> x
        font.append(row)
vga = [(0,0,0),(0,0,42),(0,42,0),(0,42,42),(42,0,0),(42,0,42),(42,21,0),(42,42,42),
       (21,21,21),(21,21,63),(21,63,21),(21,63,63),(63,21,21),(63,21,63),(63,63,21),(63,63,63)]
rgb8 = [tuple(c << 2 | c >> 4 for c in v) for v in vga]
# Artworx: the 64 EGA colours, the font, the cells.
ega = []
for i in range(64):
    hi = lambda b: 42 if i >> b & 1 else 0
    lo = lambda b: 21 if i >> b & 1 else 0
    ega.append((hi(2) + lo(5), hi(1) + lo(4), hi(0) + lo(3)))
adf = bytes([1]) + bytes(c for e in ega for c in e) + bytes(font) + bytes(b for c in cells for b in c)
open('converted_bs-alove.adf', 'wb').write(adf)
# iCE Draw: header, runs of three or more equal cells packed, font, palette.
idf = bytearray(b'\x041.4' + bytes([0, 0, 0, 0, 79, 0, 24, 0]))
i = 0
while i < len(cells):
    j = i
    while j < len(cells) and cells[j] == cells[i] and j - i < 255: j += 1
    if j - i >= 3:
        idf += bytes([1, 0, j - i, 0, cells[i][0], cells[i][1]]); i = j
    else:
        idf += bytes(cells[i]); i += 1
idf += font + bytes(c for v in vga for c in v)
open('converted_bs-alove.idf', 'wb').write(bytes(idf))
# TundraDraw: both colours before each cell whose colour differs from the last.
tnd = bytearray(b'\x18TUNDRA24'); last = None
for ch, attr in cells:
    if attr != last:
        f, b = rgb8[attr & 15], rgb8[attr >> 4]
        tnd += bytes([6, ch, 0, *f, 0, *b]); last = attr
    else:
        tnd.append(ch)
open('converted_bs-alove.tnd', 'wb').write(bytes(tnd))
# PCBoard: an @X code where the colour changes; the rows wrap by themselves.
hexd = '0123456789ABCDEF'; pcb = bytearray(); last = None
for ch, attr in cells:
    if attr != last:
        pcb += ('@X' + hexd[attr >> 4] + hexd[attr & 15]).encode(); last = attr
    pcb.append(ch)
open('converted_bs-alove.pcb', 'wb').write(bytes(pcb))
# Avatar: ^V^A where the colour changes, ^Y for runs of three or more.
avt = bytearray(); last = None; i = 0
while i < len(cells):
    ch, attr = cells[i]
    if attr != last:
        avt += bytes([0x16, 1, attr]); last = attr
    j = i
    while j < len(cells) and cells[j] == cells[i] and j - i < 255: j += 1
    if j - i >= 3:
        avt += bytes([0x19, ch, j - i]); i = j
    else:
        avt.append(ch); i += 1
open('converted_bs-alove.avt', 'wb').write(bytes(avt))
