// Glyph mirroring for flipped pastes. Box glyphs go through their line codes, so every
// single, double and mixed join finds its partner without a table of its own.
#include "draw/mirror.hpp"

#include "console/cp437.hpp"
#include "model/state.hpp"

namespace {

struct MirrorPair {
    uint8_t a, b;
};
// Pairs that are not box glyphs: half blocks and the shapes whose mirror is a glyph.
constexpr MirrorPair horizontal_pairs[] = {
    {glyph::left_half, glyph::right_half},
    {'/', '\\'},
    {'(', ')'},
    {'[', ']'},
    {'{', '}'},
    {'<', '>'},
    {0x10, 0x11},  // ► ◄
    {0x1A, 0x1B},  // → ←
    {0xA9, 0xAA},  // ⌐ ¬
    {0xAE, 0xAF},  // « »
    {0xF2, 0xF3},  // ≥ ≤
};
constexpr MirrorPair vertical_pairs[] = {
    {glyph::upper_half, glyph::lower_half},
    {'/', '\\'},
    {0x1E, 0x1F},  // ▲ ▼
    {0x18, 0x19},  // ↑ ↓
    {0xF4, 0xF5},  // ⌠ ⌡
};

template <typename Pairs>
uint8_t partner(const Pairs& pairs, uint8_t ch) {
    for (const MirrorPair& pair : pairs) {
        if (pair.a == ch) return pair.b;
        if (pair.b == ch) return pair.a;
    }
    return ch;
}

constexpr uint8_t first_box_glyph = 0xB3, last_box_glyph = 0xDA;

}  // namespace

uint8_t mirror_line_code(uint8_t code, MirrorAxis axis) {
    if (code > 80) return code;
    const int right = code % 3, left = code / 3 % 3, down = code / 9 % 3, up = code / 27 % 3;
    if (axis == MirrorAxis::horizontal) return static_cast<uint8_t>(left + 3 * right + 9 * down + 27 * up);
    return static_cast<uint8_t>(right + 3 * left + 9 * up + 27 * down);
}

uint8_t mirror_glyph(uint8_t ch, MirrorAxis axis) {
    if (ch >= first_box_glyph && ch <= last_box_glyph) {
        const uint8_t code = line_code_for_glyph[ch - first_box_glyph];
        return line_glyph_for_code[mirror_line_code(code, axis)];
    }
    return axis == MirrorAxis::horizontal ? partner(horizontal_pairs, ch) : partner(vertical_pairs, ch);
}
