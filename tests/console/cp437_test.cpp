// The CP437 glyph table, row by row as a terminal shows it, and the way back from
// typed characters to codes.
#include "console/cp437.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the glyph table in both directions and the encoder that turns its glyphs into bytes.
// Codes go through `cp437_to_unicode` and this small encoder of one to three bytes, and the result
// is compared with readable rows of text. Because the encoder is the test's own, the table test
// does not depend on `cp437_append_utf8`, which has its own test at the end. The way back runs
// through `cp437_from_unicode`, where -1 stands for a character with no code.
std::string utf8(char32_t c) {
    std::string s;
    if (c < 0x80) {
        s += static_cast<char>(c);
    } else if (c < 0x800) {
        // Two bytes carry 5 and 6 bits: é is 0xE9, giving 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
        s += static_cast<char>(0xC0 | (c >> 6));
        s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        // Three bytes carry 4, 6 and 6 bits: ░ is 0x2591, giving 0xE2, 0x96, 0x91.
        s += static_cast<char>(0xE0 | (c >> 12));
        s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (c & 0x3F));
    }
    return s;
}

TEST(Cp437, WholeTableRowByRow) {
    const char* rows[16] = {
        " ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", "►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  " !\"#$%&'()*+,-./", "0123456789:;<=>?",
        "@ABCDEFGHIJKLMNO", "PQRSTUVWXYZ[\\]^_", "`abcdefghijklmno",  "pqrstuvwxyz{|}~⌂",
        "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  "áíóúñÑªº¿⌐¬½¼¡«»",  "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
        "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  "αßΓπΣσµτΦΘΩδ∞φε∩",  "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■ ",
    };
    for (int row = 0; row < 16; ++row) {
        std::string shown;
        for (int col = 0; col < 16; ++col)
            shown += utf8(cp437_to_unicode(static_cast<uint8_t>(row * 16 + col)));
        EXPECT_EQ(shown, rows[row]) << "row " << std::hex << row * 16;
    }
}

TEST(Cp437, EveryGlyphLeadsBackToItsCode) {
    // Code 0 is left out because it shows as a blank, and a typed blank leads to 32.
    for (int code = 1; code < 0xFF; ++code)
        EXPECT_EQ(cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(code))), code) << code;
}

TEST(Cp437, TypedCharacters) {
    struct Case {
        char32_t typed;
        int code;
    };
    // Control characters do not stand for the glyphs at their codes: ☺ gives 1 but the character
    // 0x0001 gives -1, and ⌂ gives 0x7F but the character 0x007F gives -1.
    const Case cases[] = {
        {U'é', 130}, {U'A', 65}, {U' ', 32},  {0x00A0, 0xFF}, {U'░', 0xB0}, {U'⌂', 0x7F},
        {U'☺', 1},   {U'€', -1}, {U'中', -1}, {0x0001, -1},   {0x007F, -1}, {0x1F600, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cp437_from_unicode(c.typed), c.code) << std::hex << static_cast<uint32_t>(c.typed);
}

}  // namespace

namespace {

// The frame writer and the UTF-8 export share one encoder: each length at its edges.
TEST(Cp437, GlyphsAreWrittenAsUtf8) {
    const struct {
        char32_t glyph;
        const char* bytes;
    } cases[] = {
        {U'A', "A"},
        {0x7F, "\x7F"},
        {0xA0, "\xC2\xA0"},
        {0x7FF, "\xDF\xBF"},
        {0x2591, "\xE2\x96\x91"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
    };
    for (const auto& c : cases) {
        // Starting from a non-empty string shows that the encoder appends and leaves what was
        // there.
        std::string out = "x";
        cp437_append_utf8(out, c.glyph);
        EXPECT_EQ(out, std::string("x") + c.bytes) << static_cast<uint32_t>(c.glyph);
        // The length is computed by a separate function, so it is held to the same bytes.
        EXPECT_EQ(cp437_utf8_length(c.glyph), std::string(c.bytes).size());
    }
}

}  // namespace
