// The palette arithmetic of extended colours: xterm's 256 and the nearest of the 16.
#include "console/cell_colours.hpp"

#include "console/vga_palette.hpp"

namespace {
constexpr uint32_t levels[6] = {0, 95, 135, 175, 215, 255};
// Sums the squared differences of red, green and blue, with no square root since the callers only
// compare results. The top byte is never looked at.
long distance(uint32_t a, uint32_t b) {
    long d = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const long c = static_cast<long>((a >> shift) & 0xFF) - static_cast<long>((b >> shift) & 0xFF);
        d += c * c;
    }
    return d;
}
}  // namespace

uint32_t xterm256_rgb(int index) {
    index &= 0xFF;
    // The two palettes swap red and blue: bits 1 and 3 stay, bits 0 and 2 change places, so
    // xterm's 9 becomes VGA 12.
    if (index < 16) return vga_rgb((index & 0x0A) | (index & 1) << 2 | (index & 4) >> 2);
    if (index >= 232) {
        const uint32_t v = 8 + 10 * static_cast<uint32_t>(index - 232);
        return v << 16 | v << 8 | v;
    }
    // Index 208 gives i = 192, so levels 5, 2 and 0: 0xFF8700.
    const int i = index - 16;
    return levels[i / 36] << 16 | levels[i / 6 % 6] << 8 | levels[i % 6];
}

uint32_t extended_rgb(ExtendedColour colour, int vga) {
    if (colour_is_rgb(colour)) return colour & 0xFFFFFF;
    if (colour_is_256(colour)) return xterm256_rgb(static_cast<int>(colour & 0xFF));
    return vga_rgb(vga);
}

int nearest_xterm256(uint32_t rgb) {
    int best = 16;
    long best_distance = distance(xterm256_rgb(16), rgb);
    for (int i = 17; i < 256 && best_distance != 0; ++i) {
        const long d = distance(xterm256_rgb(i), rgb);
        // The strict comparison keeps the lowest index on a tie; an exact match ends the loop.
        if (d < best_distance) best = i, best_distance = d;
    }
    return best;
}

int nearest_vga(uint32_t rgb, int colours) {
    int best = 0;
    long best_distance = distance(vga_rgb(0), rgb);
    for (int i = 1; i < colours && best_distance != 0; ++i) {
        const long d = distance(vga_rgb(i), rgb);
        if (d < best_distance) best = i, best_distance = d;
    }
    return best;
}

uint8_t nearest_attribute(CellColours colours, uint8_t attr, bool bright_backgrounds) {
    int fg = attr & 0x0F, bg = (attr >> 4) & 0x07;
    bool bit7 = attr & 0x80;
    if (colours.fg != colour_none) fg = nearest_vga(extended_rgb(colours.fg, fg));
    if (colours.bg != colour_none) {
        // Without bright backgrounds the search stops at 7 and bit 7 stays as attr had it; with
        // them, a nearest colour of 12 gives bg 4 and sets bit 7.
        const int vga = nearest_vga(extended_rgb(colours.bg, bg), bright_backgrounds ? 16 : 8);
        bg = vga & 7;
        if (bright_backgrounds) bit7 = vga & 8;
    }
    return static_cast<uint8_t>((bit7 ? 0x80 : 0) | bg << 4 | fg);
}
