// The F-key character sets: ten glyphs a set, the built-in sets artists know from the
// other text-art editors and those the settings file replaces or adds, the set in
// use, and plotting one of its glyphs at the cursor.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

using CharacterSet = std::array<uint8_t, 10>;

// The sets in order: the built-in ones with the settings file's lines applied.
std::vector<CharacterSet> character_sets();
// The number of the set in use (from 0) and its ten glyphs, for the status line.
int character_set_index();
CharacterSet character_set_glyphs();
// Makes set `index` the one in use (taken round the number of sets).
void character_set_choose(int index);
// Puts blocks and shades back in use.
void character_sets_reset();
// Steps to the previous (-1) or next (+1) set, round the ends.
void character_set_step(int by);
// Plots glyph `slot` (0 to 9) of the set in use at the cursor, as Space plots the
// current symbol: through plot, so that every drawing mode applies.
void character_set_plot(int slot);
