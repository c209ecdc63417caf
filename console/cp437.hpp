// The CP437 character set as a terminal shows it: the glyph of every code and the
// way back from a typed Unicode character to its code.
#pragma once
#include <cstdint>

// The Unicode glyph shown for a CP437 code. 00h and FFh show as blanks.
char32_t cp437_to_unicode(uint8_t code);
// The CP437 code of a Unicode character, or -1 when the code page has none.
// Printable ASCII maps to itself; the non-breaking space maps to FFh.
int cp437_from_unicode(char32_t c);
