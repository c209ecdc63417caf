// Colours beyond a cell's attribute byte: one of xterm's 256 or a 24-bit RGB, kept
// beside the attribute, which still holds the nearest of the PC's 16 for every layout
// and command that knows only those. Encoded as tmux's grid encodes them: a flag in
// the top byte over the index or the RGB.
#pragma once
#include <cstdint>

using ExtendedColour = uint32_t;
constexpr ExtendedColour colour_none = 0;  // the attribute's own colour
constexpr uint32_t colour_flag_256 = 0x01000000;
constexpr uint32_t colour_flag_rgb = 0x02000000;

constexpr ExtendedColour colour_256(int index) {
    return colour_flag_256 | static_cast<uint32_t>(index & 0xFF);
}
constexpr ExtendedColour colour_rgb(uint32_t rgb) { return colour_flag_rgb | (rgb & 0xFFFFFF); }
constexpr ExtendedColour colour_rgb(int r, int g, int b) {
    return colour_rgb(static_cast<uint32_t>((r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF)));
}
constexpr bool colour_is_256(ExtendedColour c) { return (c & 0xFF000000) == colour_flag_256; }
constexpr bool colour_is_rgb(ExtendedColour c) { return (c & 0xFF000000) == colour_flag_rgb; }
// Only these three forms are colours; anything else read from outside is refused.
constexpr bool colour_valid(ExtendedColour c) {
    return c == colour_none || colour_is_256(c) || colour_is_rgb(c);
}

// The foreground and background a cell shows instead of its attribute's, each
// colour_none where the attribute's colour holds.
struct CellColours {
    ExtendedColour fg = colour_none, bg = colour_none;
    bool empty() const { return fg == colour_none && bg == colour_none; }
    friend bool operator==(const CellColours&, const CellColours&) = default;
};

// The 0xRRGGBB of an xterm palette entry: 0-15 as the VGA shows them, then the
// 6 x 6 x 6 cube and the grey ramp.
uint32_t xterm256_rgb(int index);
// The 0xRRGGBB an extended colour shows; `vga` is the attribute's colour, for none.
uint32_t extended_rgb(ExtendedColour colour, int vga);
// The nearest entry 16-255 of xterm's palette (its fixed part) to an RGB.
int nearest_xterm256(uint32_t rgb);
// The nearest VGA colour to an RGB, among 0-15 or, for a background without bright
// backgrounds, 0-7.
int nearest_vga(uint32_t rgb, int colours = 16);
// The attribute that shows `colours` best with the PC's 16, from `attr` (which keeps
// its bit 7 meaning and the colours that are not extended).
uint8_t nearest_attribute(CellColours colours, uint8_t attr, bool bright_backgrounds);
