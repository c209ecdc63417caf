/*
 * Drives the colour and symbol pickers with scripted keys and checks both the value chosen and the
 * screen at each wait for a key. The console records a frame per wait, so frames[0] is the picker
 * as it opens and frames[n] is the state after n keys. The first group calls the pickers directly,
 * where the choice is only a return value. The last group goes through run_editor, where the
 * choice reaches the editor's settings and the cells it plots.
 */
#include "ui/pickers.hpp"

#include <string>
#include <vector>

#include "../support.hpp"
#include "app/main_loop.hpp"
#include "ui/window.hpp"

namespace {

class PickersTest : public MorvexTest {
protected:
    int pick(uint8_t initial, const char* keys) {
        console->keys(keys);
        // -2 is neither an attribute nor a symbol code, so a call that did not finish cannot look
        // like a choice.
        int result = -2;
        run([&] { result = pick_colour(" Colour selection ", initial); });
        return result;
    }
};

// Interior row r of the colour picker (x 10, y 5, width 60) in a frame.
std::string colour_row(const Frame& f, int r) { return f.row_text(5 + r).substr(10, 60); }
// Takes the same interior coordinates as colour_row, with (0, 0) at screen column 10, row 5.
uint8_t colour_attr(const Frame& f, int col, int r) { return f.at(10 + col, 5 + r).attr; }

// Interior rows are compared at their full width of 60, so stray characters to the right of the
// text fail too.
std::string padded(std::string text) {
    text.resize(60, ' ');
    return text;
}

// Each sample is five cells wide, so the foreground one covers columns 12 to 16 and the background
// one columns 42 to 46. Stars on the outside mark the entry that is currently set.
std::string sample_row(int k, int foreground, int background) {
    auto sample = [&](int marked) {
        return k == marked ? "**" + std::to_string(k) + "**" : " *" + std::to_string(k) + "* ";
    };
    return padded(std::string(12, ' ') + sample(foreground) + std::string(25, ' ') + sample(background));
}

// Row 11: the two toggles, each after eight blanks, the first padded to 31 cells.
std::string toggles_row(const std::string& intensity, const std::string& bit7) {
    return padded(std::string(8, ' ') + intensity + std::string(9, ' ') + std::string(8, ' ') + bit7);
}

// 8Fh is foreground 7 with the intensity bit, on background 0 with bit 7 set, so entries 7 and 0
// are marked and both toggles read On. Pressing "8" clears bit 3 and leaves 87h, which Esc
// returns.
TEST_F(PickersTest, ColourPickerLayoutOn8Fh) {
    EXPECT_EQ(pick(0x8F, "8 Esc"), 0x87);
    const Frame& f = console->frames[0];
    EXPECT_EQ(f.row_text(4).substr(31, 18), " Colour selection ");
    std::vector<std::string> want = {
        padded(""),
        padded(std::string(10, ' ') + "foreground" + std::string(20, ' ') + "background"),
        padded(""),
    };
    for (int k = 0; k < 8; ++k) want.push_back(sample_row(k, 7, 0));
    want.push_back(toggles_row("Bright F.<On >", "Flashing <On >"));
    want.push_back(padded(""));
    want.push_back(padded("  Hex: 8f      Sample: AaBbCc*????"));
    want.push_back(padded(""));
    std::vector<std::string> shown;
    for (int r = 0; r < 15; ++r) shown.push_back(colour_row(f, r));
    EXPECT_EQ(shown, want);
    // row_text shows the last four sample cells as '?', so the final one, at interior column 33,
    // is checked by its code.
    EXPECT_EQ(f.at(43, 18).ch, 0xDB);

    // Foreground samples in their colour with the intensity, backgrounds with the blink bit.
    for (int k = 1; k < 8; ++k) {
        // Entry 0 is left out because its row carries the highlight. For k = 7 the samples are 0Fh
        // and F0h, and column 40, between the two samples, keeps the picker's own colour.
        EXPECT_EQ(colour_attr(f, 12, 3 + k), k + 8) << k;
        EXPECT_EQ(colour_attr(f, 46, 3 + k), k * 16 + 0x80) << k;
        EXPECT_EQ(colour_attr(f, 40, 3 + k), ui_colour(UiSlot::colour_picker)) << k;
    }
    for (int col = 23; col <= 33; ++col) EXPECT_EQ(colour_attr(f, col, 13), 0x8F);
    EXPECT_EQ(colour_attr(f, 34, 13), ui_colour(UiSlot::colour_picker));
    // The highlight starts on entry "0": the left half of row 3, halves swapped.
    EXPECT_EQ(colour_attr(f, 0, 3), 0x71);
    // Both samples of entry 0 read 80h for different reasons: the left one is 08h with its halves
    // swapped by the highlight, the right one is background 0 with bit 7 and no highlight. Columns
    // 29 and 30 show where the highlighted half ends.
    EXPECT_EQ(colour_attr(f, 12, 3), 0x80);
    EXPECT_EQ(colour_attr(f, 29, 3), 0x71);
    EXPECT_EQ(colour_attr(f, 30, 3), 0x17);
    EXPECT_EQ(colour_attr(f, 42, 3), 0x80);

    // After "8": intensity off everywhere, and the highlight stays on "8".
    const Frame& g = console->frames[1];
    EXPECT_EQ(colour_row(g, 11), toggles_row("Bright F.<Off>", "Flashing <On >"));
    EXPECT_EQ(colour_row(g, 13).substr(0, 10), "  Hex: 87 ");
    EXPECT_EQ(colour_attr(g, 12, 10), 0x07);
    EXPECT_EQ(colour_attr(g, 0, 11), 0x71);
    EXPECT_EQ(colour_attr(g, 0, 3), 0x17);
    EXPECT_EQ(colour_attr(g, 23, 13), 0x87);
    EXPECT_EQ(window_stack.top, -1);
}

// The digits 0 to 7 replace bits 0 to 2 and the letters A to H replace bits 4 to 6, while "8" and
// "9" flip bits 3 and 7. From 07h, H gives 77h, 3 gives 73h and 9 gives F3h. Esc keeps what has
// been chosen so far.
TEST_F(PickersTest, ColourChoicesChangeTheirBitGroup) {
    const struct {
        uint8_t initial;
        const char* keys;
        int want;
    } cases[] = {
        {0x5A, "Esc", 0x5A},
        {0x07, "b Esc", 0x17},
        {0x07, "B Esc", 0x17},
        {0x8F, "3 Esc", 0x8B},
        {0x8F, "H Esc", 0xFF},
        {0x07, "H 3 9 Esc", 0xF3},
        {0x80, "9 9 8 Esc", 0x88},
        {0x07, "Down*8 Enter Esc", 0x0F},  // the "8" toggle by highlight
        {0x17, "Right Enter Esc", 0x07},   // "A" by highlight
        {0x07, "i z Esc", 0x07},           // no entry: ignored
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        EXPECT_EQ(pick(c.initial, c.keys), c.want) << c.keys;
    }
}

TEST_F(PickersTest, ColourHighlightComesBackToTheLastChoice) {
    // The script stops without Esc, as only the frames matter here: frames[1] follows "3" and
    // frames[2] follows "C".
    pick(0x07, "3 C");
    // The left entry of row 6 is "3", the right entry of row 5 is "C".
    EXPECT_EQ(colour_attr(console->frames[1], 0, 6), 0x71);
    EXPECT_EQ(colour_attr(console->frames[1], 0, 3), 0x17);
    EXPECT_EQ(colour_attr(console->frames[2], 30, 5), 0x71);
    EXPECT_EQ(colour_attr(console->frames[2], 0, 6), 0x17);
}

// Only the label depends on the setting; "9" still flips bit 7, taking 07h to 87h.
TEST_F(PickersTest, BitSevenToggleIsLabelledBrightWhileBrightBackgroundsAreOn) {
    editor.bright_backgrounds = 1;
    EXPECT_EQ(pick(0x07, "9 Esc"), 0x87);
    EXPECT_EQ(colour_row(console->frames[0], 11), toggles_row("Bright F.<Off>", "Bright B.<Off>"));
    EXPECT_EQ(colour_row(console->frames[1], 11), toggles_row("Bright F.<Off>", "Bright B.<On >"));
}

TEST_F(PickersTest, SymbolGridShowsEveryCodeAndPicksByKeyOrHighlight) {
    editor.symbol = 0x41;
    const struct {
        uint8_t symbol;
        const char* keys;
        int want;
    } cases[] = {
        {0x41, "A", 65},
        {0x41, "Esc", 0x41},
        {0x41, "Enter", 0x41},
        {0x4F, "Right Enter", 0x40},  // column 17 wraps to column 2
        {0x40, "Left Enter", 0x4F},
        {0xF5, "Down Enter", 0x05},  // last row wraps to the first
        {0x05, "Up Enter", 0xF5},
        {0x0C, "Right Enter", 13},
        {0x41, "F1", 59},  // an extended key picks its scan code
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = c.symbol;
        console->keys(c.keys);
        int result = -2;
        run([&] { result = pick_symbol(" Symbol selection "); });
        EXPECT_EQ(result, c.want) << c.keys;
        EXPECT_EQ(window_stack.top, -1);
        // The picker only returns the code. Storing it is left to the caller, as the editor does
        // for the "s" key.
        EXPECT_EQ(editor.symbol, c.symbol);
    }

    reset_program_state();
    console = &install_scripted_console();
    editor.symbol = 0x41;
    run([] { pick_symbol(" Symbol selection "); });
    const Frame& f = console->last_frame();
    // The grid is 16 by 16, with the high hex digit choosing the row and the low one the column,
    // so 41h is at column 33, row 8. The blank cells at columns 31 and 48 border it on either
    // side.
    for (int s = 0; s < 256; ++s) ASSERT_EQ(f.at(32 + s % 16, 4 + s / 16).ch, s) << s;
    EXPECT_EQ(f.at(31, 4).ch, ' ');
    EXPECT_EQ(f.at(48, 4).ch, ' ');
    EXPECT_EQ(f.row_text(2).substr(31, 18), " Symbol selection ");
    EXPECT_EQ(f.at(30, 2).ch, 205);
    EXPECT_EQ(f.at(33, 8).attr, 0xF1);  // 41h highlighted
    EXPECT_EQ(f.at(32, 8).attr, ui_colour(UiSlot::symbol_picker));
}

class PickerKeysTest : public MorvexTest {};

// Half-block mode counts two plot rows to each text row, so row 37 of 50 becomes 37 / 2 = 18 of
// 25, rounded down. Line drawing and page copying end with it.
TEST_F(PickerKeysTest, SymbolKeyLeavesHalfBlockModeAndHalvesTheCursor) {
    editor.half_block_mode = editor.seen_half_block_mode = 1;
    editor.plot_rows = 50;
    editor.cursor_y = 37;
    editor.line_draw_mode = 1;
    editor.copy_page = 2;
    console->keys("s A");
    run_editor();
    EXPECT_EQ(editor.symbol, 'A');
    EXPECT_EQ(editor.half_block_mode, 0);
    EXPECT_EQ(editor.line_draw_mode, 0);
    EXPECT_EQ(editor.copy_page, -1);
    EXPECT_EQ(editor.cursor_y, 18);
    EXPECT_EQ(editor.plot_rows, 25);
}

// The key after F2 becomes the symbol as it is, and Space then plots it at the cursor, column 40,
// row 12.
TEST_F(PickerKeysTest, F2TakesTheNextKeyAsTheSymbol) {
    console->keys("F2 # Space");
    run_editor();
    EXPECT_EQ(editor.symbol, '#');
    EXPECT_EQ(page_cell(40, 12).ch, '#');
}

// "4" sets the foreground and "D" the background, the fourth entry counting from 0, which gives
// 34h. Esc leaves the picker with that choice in force.
TEST_F(PickerKeysTest, ColourKeyThenSpacePlotsInThePickedColour) {
    console->keys("F2 X c 4 D Esc Space");
    run_editor();
    EXPECT_EQ(editor.colour, 0x34);
    EXPECT_EQ(page_cell(40, 12).ch, 'X');
    EXPECT_EQ(page_cell(40, 12).attr, 0x34);
}

}  // namespace
