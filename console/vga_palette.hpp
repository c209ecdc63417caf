// The VGA palette and how a cell of display memory looks outside the PC: the RGB of
// the sixteen colours, their nearest terminal colours at each colour depth, and the
// two terminal columns that one 40-column cell takes. Free of curses, so that the
// terminal console and the file writers share it.
#pragma once
#include <cstdint>

enum class ColourDepth { mono, eight, sixteen, full };

// The RGB (0xRRGGBB) of a VGA colour 0-15, as the PC shows it: brown is AA5500h.
uint32_t vga_rgb(int vga);

// The entry of the xterm 256-colour palette (its cube and grey ramp, whose values are
// fixed) nearest to a VGA colour 0-15; brown AA5500h stays brown.
int vga_to_xterm256(int vga);
// The terminal's number for a VGA colour at a depth. The PC's colour bits are blue 1,
// green 2, red 4; the terminal's are red 1, green 2, blue 4.
int terminal_colour(int vga, ColourDepth depth);

struct CellLook {
    uint8_t fg, bg;  // VGA colours the terminal can show: 0-15, or 0-7 at eight colours
    bool bold = false, blink = false, reverse = false;
};
// Bit 7 blinks, or brightens the background while bright backgrounds are on.
CellLook terminal_cell_look(uint8_t attr, bool bright_backgrounds, ColourDepth depth);

// The glyphs of the two terminal columns of a 40-column cell; both use the cell's
// colours, so a blank shows the cell's background.
struct WideGlyphs {
    char32_t first, second;
};
WideGlyphs terminal_wide_cell(uint8_t ch);
