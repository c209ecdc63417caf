// The VGA palette, its terminal colours and the wide cells of 40 columns. The xterm
// entries are worked out by the compiler, so a start-up costs nothing for them.
#include "console/vga_palette.hpp"

#include "console/cp437.hpp"

namespace {

constexpr uint32_t vga_rgb_table[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The levels of the xterm colour cube, and the cube's or the grey ramp's colour of an
// index 16-255.
constexpr uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
constexpr uint32_t xterm_rgb(int index) {
    if (index >= 232) {
        uint32_t v = 8 + 10 * (index - 232);
        return v << 16 | v << 8 | v;
    }
    int i = index - 16;
    return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
}

constexpr long distance(uint32_t a, uint32_t b) {
    long d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        long c = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}

// Entries 0-15 are left out: every terminal has its own idea of them.
constexpr int nearest_xterm256(uint32_t rgb) {
    int best = 16;
    for (int i = 17; i < 256; ++i)
        if (distance(xterm_rgb(i), rgb) < distance(xterm_rgb(best), rgb)) best = i;
    return best;
}

struct XtermTable {
    int entry[16];
};
constexpr XtermTable xterm_table = [] {
    XtermTable table{};
    for (int vga = 0; vga < 16; ++vga) table.entry[vga] = nearest_xterm256(vga_rgb_table[vga]);
    return table;
}();

int swap_red_blue(int vga) { return (vga & 0x0A) | (vga & 1) << 2 | (vga & 4) >> 2; }

// How far each box-drawing glyph B3h-DAh reaches right: 0 not, 1 single, 2 double.
constexpr char right_strokes[] = "0000000000000111111212222222212112211201";

}  // namespace

uint32_t vga_rgb(int vga) { return vga_rgb_table[vga & 15]; }

int vga_to_xterm256(int vga) { return xterm_table.entry[vga & 15]; }

int terminal_colour(int vga, ColourDepth depth) {
    switch (depth) {
        case ColourDepth::full: return vga_to_xterm256(vga);
        case ColourDepth::sixteen: return swap_red_blue(vga & 15);
        default: return swap_red_blue(vga & 7);
    }
}

CellLook terminal_cell_look(uint8_t attr, bool bright_backgrounds, ColourDepth depth) {
    CellLook look{static_cast<uint8_t>(attr & 15), static_cast<uint8_t>((attr >> 4) & 7)};
    const bool bit7 = attr & 0x80;
    look.blink = bit7 && !bright_backgrounds;
    if (bit7 && bright_backgrounds) look.bg |= 8;
    switch (depth) {
        case ColourDepth::full:
        case ColourDepth::sixteen: break;
        case ColourDepth::eight:
            // Bold brightens the foreground; a bright background cannot be shown.
            look.bold = look.fg & 8;
            look.fg &= 7;
            look.bg &= 7;
            break;
        case ColourDepth::mono:
            look.bold = look.fg & 8;
            look.reverse = (look.bg & 7) != 0;
            look.fg = look.bg = 0;
            break;
    }
    return look;
}

WideGlyphs terminal_wide_cell(uint8_t ch) {
    constexpr char32_t full_block = 0x2588, blank = 0x20;
    const char32_t glyph = cp437_to_unicode(ch);
    switch (ch) {
        case 0xB0:
        case 0xB1:
        case 0xB2:  // shades
        case 0xDB:
        case 0xDC:
        case 0xDF:  // full, lower and upper blocks
            return {glyph, glyph};
        case 0xDD: return {full_block, blank};  // left half
        case 0xDE: return {blank, full_block};  // right half
        default: break;
    }
    if (ch >= 0xB3 && ch <= 0xDA) {
        switch (right_strokes[ch - 0xB3]) {
            case '1': return {glyph, 0x2500};  // ─
            case '2': return {glyph, 0x2550};  // ═
            default: return {glyph, blank};
        }
    }
    return {glyph, blank};
}
