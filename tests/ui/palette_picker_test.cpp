// The palette picker on Alt-c: the grid's keys and clicks, the hex field, Tab between
// foreground and background, Del back to the attribute's colour, and Escape.
#include "ui/palette_picker.hpp"

#include <string>

#include "../support.hpp"
#include "ui/window.hpp"

namespace {

class PalettePickerTest : public MorvexTest {};

const CellColours teal{colour_rgb(0x008080), colour_256(52)};

// Swatch k's cell on the screen: the window's interior starts at (14, 2), the grid
// two columns and three rows into it, two cells a swatch.
std::string click_on_swatch(int k) {
    return "Click:" + std::to_string(16 + 2 * (k % 16)) + "," + std::to_string(5 + k / 16);
}

// From pen colours `before` on 07h; the grid's cursor starts on the side's colour, or
// on the attribute's VGA colour as an entry of the 16 (07h: 7 and 0).
TEST_F(PalettePickerTest, KeysAndClicksChooseThePensColours) {
    struct Case {
        std::string keys;
        CellColours before, want;
        bool taken = true;  // false: left by Escape, the attribute as it was
    } cases[] = {
        {"Alt-c Right Enter", {}, {colour_256(8), colour_none}},
        {"Alt-C Down Down Enter", {}, {colour_256(39), colour_none}},
        {"Alt-c Tab Down Enter", {}, {colour_none, colour_256(16)}},
        {"Alt-c Tab Up Left Enter", {}, {colour_none, colour_256(255)}},  // round the edges
        {"Alt-c Tab Right Enter", teal, {teal.fg, colour_256(53)}},       // from the side's entry
        {"Alt-c Right Tab Tab Right Enter", {}, {colour_256(9), colour_none}},
        {"Alt-c # 0 0 8 0 8 0 Enter Enter", {}, {colour_rgb(0x008080), colour_none}},
        {"Alt-c Tab # 1 2 3 4 5 g Enter Enter", {}, {}},  // not hex: nothing typed
        {"Alt-c Tab # 1 2 Enter Enter", teal, teal},      // too short
        {"Alt-c # 0 0 8 0 8 0 Esc Enter", teal, teal},    // the field left
        {"Alt-c Del Enter", teal, {colour_none, teal.bg}},
        {"Alt-c Right Right Esc", teal, teal, false},
        {"Alt-c " + click_on_swatch(200) + " Enter", {}, {colour_256(200), colour_none}},
        {"Alt-c Click:20,3 " + click_on_swatch(17) + " Enter", teal, {teal.fg, colour_256(17)}},
        {"Alt-c " + click_on_swatch(200) + " Click:0,0", teal, teal, false},  // outside: Escape
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_program_state();
        console = &install_scripted_console();
        editor.colour = 0x07;
        editor.pen_colours = c.before;
        console->keys(c.keys);
        run_editor();
        EXPECT_EQ(editor.pen_colours, c.want);
        EXPECT_EQ(editor.colour, c.taken ? nearest_attribute(c.want, 0x07, false) : 0x07);
        EXPECT_EQ(window_stack.top, -1);
    }
}

// Drawing after a choice plots in the colours chosen, and the nearest attribute.
TEST_F(PalettePickerTest, ThePenDrawsInTheChosenColours) {
    console->keys("Alt-c # F F 8 0 0 0 Enter Tab Down Enter Space");
    run_editor();
    const CellColours want{colour_rgb(0xFF8000), colour_256(16)};
    EXPECT_EQ(document_colours(0, editor.screen_width * 12 + 40), want);
    EXPECT_EQ(page_cell(40, 12).attr, nearest_attribute(want, 0x07, false));
}

TEST(PaletteParseHex, TakesSixHexDigitsWithOrWithoutAHash) {
    struct Case {
        const char* text;
        std::optional<ExtendedColour> want;
    } cases[] = {
        {"#008080", colour_rgb(0x008080)},
        {"aBcDeF", colour_rgb(0xABCDEF)},
        {"#000000", colour_rgb(0)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"12345", std::nullopt},
        {"1234567", std::nullopt},
        {"12345g", std::nullopt},
        {"##123456", std::nullopt},
        {" 123456", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(palette_parse_hex(c.text), c.want) << c.text;
}

}  // namespace
