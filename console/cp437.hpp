// The CP437 character set as a terminal shows it: the glyph of every code and the
// way back from a typed Unicode character to its code.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// The Unicode glyph shown for a CP437 code. 00h and FFh show as blanks.
char32_t cp437_to_unicode(uint8_t code);
// The glyph of a code of art drawn in ISO 8859-1 (an Amiga font): its printable
// characters as themselves, its control codes as the CP437 glyphs, so that no
// control code reaches a terminal or a file.
char32_t latin1_to_unicode(uint8_t code);
// A glyph's UTF-8 bytes, appended to `out`, and how many there are.
void cp437_append_utf8(std::string& out, char32_t glyph);
size_t cp437_utf8_length(char32_t glyph);
// The CP437 code of a Unicode character, or -1 when the code page has none.
// Printable ASCII maps to itself; the non-breaking space maps to FFh.
int cp437_from_unicode(char32_t c);

// The codes the editor itself draws: the blank, the block glyphs of half-block
// drawing and the double lines of a window frame.
namespace glyph {
constexpr uint8_t space = 0x20;
constexpr uint8_t full_block = 0xDB;
constexpr uint8_t lower_half = 0xDC;
constexpr uint8_t left_half = 0xDD;
constexpr uint8_t right_half = 0xDE;
constexpr uint8_t upper_half = 0xDF;
constexpr uint8_t double_horizontal = 0xCD;
constexpr uint8_t double_vertical = 0xBA;
constexpr uint8_t double_top_left = 0xC9;
constexpr uint8_t double_top_right = 0xBB;
constexpr uint8_t double_bottom_left = 0xC8;
constexpr uint8_t double_bottom_right = 0xBC;
}  // namespace glyph
