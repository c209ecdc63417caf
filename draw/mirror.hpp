// Mirroring glyphs and line codes: what a cell becomes when a picture is flipped left
// to right or top to bottom. Box glyphs trade arms, half blocks trade halves, and the
// few CP437 glyphs that have a mirrored partner (/ and \, ( and ), ► and ◄, ...) swap.
#pragma once
#include <cstdint>

enum class MirrorAxis : uint8_t { horizontal, vertical };

// The glyph a cell shows once the picture is flipped: left and right trade places
// for `horizontal`, top and bottom for `vertical`.
uint8_t mirror_glyph(uint8_t ch, MirrorAxis axis);
// A line connection code (right + 3 * left + 9 * down + 27 * up) flipped the same way.
uint8_t mirror_line_code(uint8_t code, MirrorAxis axis);
