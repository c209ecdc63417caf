// The F-key character sets and the commands of their keys: Shift-F1 to Shift-F10 (or
// Alt-1 to Alt-0) plot a glyph of the set in use, Alt-, and Alt-. step through the sets.
#include "draw/character_sets.hpp"

#include "model/plot.hpp"
#include "model/settings.hpp"
#include "model/state.hpp"

namespace {

// The sets as the other editors ship them, in their order: box lines single, double
// and mixed, crossings, blocks and shades, symbols, arrows, mathematics, Greek and
// accented letters, and ASCII brackets.
constexpr CharacterSet built_in_sets[] = {
    {218, 191, 192, 217, 196, 179, 195, 180, 193, 194},
    {201, 187, 200, 188, 205, 186, 204, 185, 202, 203},
    {213, 184, 212, 190, 205, 179, 198, 181, 207, 209},
    {214, 183, 211, 189, 196, 186, 199, 182, 208, 210},
    {197, 206, 216, 215, 232, 232, 155, 156, 153, 239},
    {176, 177, 178, 219, 223, 220, 221, 222, 254, 250},
    {1, 2, 3, 4, 5, 6, 240, 14, 15, 32},
    {24, 25, 30, 31, 16, 17, 18, 29, 20, 21},
    {174, 175, 242, 243, 169, 170, 253, 246, 171, 172},
    {227, 241, 244, 245, 234, 157, 228, 248, 251, 252},
    {224, 225, 226, 229, 230, 231, 235, 236, 237, 238},
    {128, 135, 165, 164, 152, 159, 247, 249, 173, 168},
    {131, 132, 133, 160, 166, 134, 142, 143, 145, 146},
    {136, 137, 138, 130, 144, 140, 139, 141, 161, 158},
    {147, 148, 149, 162, 167, 150, 129, 151, 163, 154},
    {47, 92, 40, 41, 123, 125, 91, 93, 96, 39},
};
constexpr int blocks_and_shades = 5;  // the set an artist starts with

int current = blocks_and_shades;

}  // namespace

std::vector<CharacterSet> character_sets() {
    std::vector<CharacterSet> sets(std::begin(built_in_sets), std::end(built_in_sets));
    for (const CharacterSetLine& line : settings().character_sets) {
        if (line.position <= sets.size())
            sets[line.position - 1] = line.glyphs;
        else
            sets.push_back(line.glyphs);
    }
    return sets;
}

int character_set_index() {
    const int count = static_cast<int>(character_sets().size());
    return current < count ? current : count - 1;
}

CharacterSet character_set_glyphs() { return character_sets()[static_cast<size_t>(character_set_index())]; }

void character_set_choose(int index) {
    const int count = static_cast<int>(character_sets().size());
    current = ((index % count) + count) % count;
}

void character_sets_reset() { current = blocks_and_shades; }

void character_set_step(int by) { character_set_choose(character_set_index() + by); }

void character_set_plot(int slot) {
    if (slot < 0 || slot >= 10) return;
    // Erase mode has put the blank in the symbol's place; the glyph does not replace it.
    const uint8_t symbol = editor.symbol;
    if (editor.erase_flag != 1) editor.symbol = character_set_glyphs()[static_cast<size_t>(slot)];
    record_move(editor.cursor_x, editor.cursor_y);
    plot(editor.cursor_x, editor.cursor_y);
    editor.symbol = symbol;
}
