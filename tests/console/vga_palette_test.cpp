// The VGA palette: its RGB, the colours a terminal is given, how attribute bits
// become terminal attributes, and the two columns of a 40-column cell.
#include "console/vga_palette.hpp"

#include <gtest/gtest.h>

#include "model/state.hpp"

namespace {

TEST(VgaPalette, VgaColoursTakeTheNearestFixedXtermEntries) {
    // black, blue, green, cyan, red, magenta, brown, light grey, then the bright ones.
    const int expected[16] = {16, 19, 34, 37, 124, 127, 130, 248, 240, 63, 83, 87, 203, 207, 227, 231};
    for (int vga = 0; vga < 16; ++vga) EXPECT_EQ(vga_to_xterm256(vga), expected[vga]) << vga;
}

TEST(VgaPalette, RgbIsThePcs) {
    EXPECT_EQ(vga_rgb(0), 0x000000u);
    EXPECT_EQ(vga_rgb(6), 0xAA5500u);  // brown, not dark yellow
    EXPECT_EQ(vga_rgb(8), 0x555555u);
    EXPECT_EQ(vga_rgb(15), 0xFFFFFFu);
}

TEST(VgaPalette, ColourNumbersExchangeRedAndBlue) {
    struct Case {
        int vga;
        ColourDepth depth;
        int terminal;
    };
    const Case cases[] = {
        {1, ColourDepth::sixteen, 4},   {4, ColourDepth::sixteen, 1},  {6, ColourDepth::sixteen, 3},
        {3, ColourDepth::sixteen, 6},   {9, ColourDepth::sixteen, 12}, {14, ColourDepth::sixteen, 11},
        {15, ColourDepth::sixteen, 15}, {9, ColourDepth::eight, 4},    {7, ColourDepth::eight, 7},
        {6, ColourDepth::full, 130},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal_colour(c.vga, c.depth), c.terminal) << c.vga << " at depth " << int(c.depth);
}

TEST(VgaPalette, AttributeBitsBecomeColoursAndAttributes) {
    struct Case {
        uint8_t attr;
        bool bright;
        ColourDepth depth;
        CellLook look;
    };
    const Case cases[] = {
        {0x1E, false, ColourDepth::full, {14, 1}},
        {0x9E, false, ColourDepth::full, {14, 1, false, true}},  // bit 7 blinks
        {0x9E, true, ColourDepth::full, {14, 9}},                // or brightens the background
        {0xF0, true, ColourDepth::sixteen, {0, 15}},
        {0x9E, true, ColourDepth::eight, {6, 1, true}},  // bold for bright; no bright background
        {0x87, false, ColourDepth::eight, {7, 0, false, true}},
        {0x70, false, ColourDepth::mono, {0, 0, false, false, true}},
        {0x0F, false, ColourDepth::mono, {0, 0, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << int(c.attr) << " bright " << c.bright << " depth " << int(c.depth));
        const CellLook look = terminal_cell_look(c.attr, c.bright, c.depth);
        EXPECT_EQ(look.fg, c.look.fg);
        EXPECT_EQ(look.bg, c.look.bg);
        EXPECT_EQ(look.bold, c.look.bold);
        EXPECT_EQ(look.blink, c.look.blink);
        EXPECT_EQ(look.reverse, c.look.reverse);
    }
}

TEST(VgaPalette, WideCellsFillTheirTwoColumns) {
    struct Case {
        uint8_t ch;
        char32_t first, second;
    };
    const Case cases[] = {
        {'A', U'A', U' '},  {0x01, U'☺', U' '}, {0xDB, U'█', U'█'}, {0xB0, U'░', U'░'}, {0xB2, U'▓', U'▓'},
        {0xDC, U'▄', U'▄'}, {0xDF, U'▀', U'▀'}, {0xDD, U'█', U' '}, {0xDE, U' ', U'█'}, {0xC4, U'─', U'─'},
        {0xCD, U'═', U'═'}, {0xB3, U'│', U' '}, {0xC9, U'╔', U'═'}, {0xDA, U'┌', U'─'}, {0xBF, U'┐', U' '},
        {0xC7, U'╟', U'─'}, {0xC6, U'╞', U'═'}, {0xD7, U'╫', U'─'}, {0xD8, U'╪', U'═'}, {0x00, U' ', U' '},
    };
    for (const auto& c : cases) {
        const WideGlyphs wide = terminal_wide_cell(c.ch);
        EXPECT_EQ(wide.first, c.first) << std::hex << int(c.ch);
        EXPECT_EQ(wide.second, c.second) << std::hex << int(c.ch);
    }
}

// The second column of every box glyph carries on the stroke the line drawing gives
// it towards the right, in the same weight.
TEST(VgaPalette, BoxGlyphsCarryTheirRightStrokeOn) {
    const char32_t carried[3] = {U' ', U'─', U'═'};
    for (int ch = 0xB3; ch <= 0xDA; ++ch) {
        const int right = line_code_for_glyph[ch - 0xB3] % 3;
        EXPECT_EQ(terminal_wide_cell(static_cast<uint8_t>(ch)).second, carried[right]) << std::hex << ch;
    }
}

}  // namespace
