/*
 * Feeds scripted keys to read_key and compares the returned code, the frame shown during the wait
 * and the page cells afterwards. An argument of 0 reads a key in plain mode; 1 is editor mode,
 * where the half-block cursor and area markers can appear in the frame. Editor and area state has
 * to be set before the call, because the frame is drawn while it waits. The frame may differ from
 * the page, but the page cells must come through unchanged.
 */
#include "view/read_key.hpp"

#include "../support.hpp"

namespace {

class ReadKeyTest : public MorvexTest {};

TEST_F(ReadKeyTest, KeyCodes) {
    console->keys("Up F1 a Esc Ctrl-A Right PgDn Del");
    // Keys without a character code come back as 256 plus their PC scan code: Up is 72, so 328.
    // The others return the character itself, with Ctrl-A as 1.
    const KeyCode expected[] = {328, 315, 97, 27, 1, 333, 337, 339};
    for (KeyCode want : expected) EXPECT_EQ(read_key(0), want);
}

TEST_F(ReadKeyTest, PlainModeAndIdleEditorModeDrawNothing) {
    fixture_cell(40, 12) = Cell{'A', 0x1E};
    editor.half_block_mode = 1;  // plain mode ignores it
    area_operation.anchor_count = 1;
    console->keys("x y");
    EXPECT_EQ(read_key(0), 'x');
    editor.half_block_mode = 0;
    area_operation.anchor_count = 0;
    EXPECT_EQ(read_key(1), 'y');
    // Checked after both reads, so that a mark drawn in an earlier frame is caught too, not just
    // one in the last.
    for (const Frame& f : console->frames) EXPECT_EQ(f.at(40, 12).ch, 'A');
}

struct HalfCursorCase {
    const char* name;
    int mode, x, y;
    Cell before;
    Cell shown;  // what the frame shows while waiting
};

TEST_F(ReadKeyTest, HalfBlockCursorInvertsTheHalfUnderTheCursor) {
    // The expected attributes flip the low three bits of the half under the cursor. For DEh in 1Eh
    // the left half is the background: 1 xor 7 is 6, giving 6Eh. For a full block in 0Ch both
    // halves are 12, and the top becomes 11, giving BCh. A letter counts as two black halves.
    const HalfCursorCase cases[] = {
        // Top half of a blank cell: drawn as a lower half block whose upper (background) half is inverted.
        {"mode 1 top of blank", 1, 10, 6, {0x20, 0x07}, {0xDC, 0x70}},
        {"mode 1 bottom of blank", 1, 10, 7, {0x20, 0x07}, {0xDC, 0x07}},
        // A right half block swaps which attribute half shows the left half.
        {"mode 2 left of DE", 2, 20, 3, {0xDE, 0x1E}, {0xDE, 0x6E}},
        {"mode 2 right of DD", 2, 21, 3, {0xDD, 0x1E}, {0xDD, 0x6E}},
        {"mode 1 full block", 1, 10, 6, {0xDB, 0x0C}, {0xDC, 0xBC}},
        {"mode 2 letter", 2, 20, 3, {'A', 0x1E}, {0xDD, 0x07}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        // The keys and frames of a case go through this pointer, so it must follow the console
        // just installed.
        console = &install_scripted_console();
        editor.half_block_mode = static_cast<uint8_t>(c.mode);
        editor.cursor_x = static_cast<int16_t>(c.x);
        editor.cursor_y = static_cast<int16_t>(c.y);
        // Mode 2 counts half columns and mode 1 half rows: x 21 falls in column 10, y 7 in row 3.
        int col = c.mode == 2 ? c.x / 2 : c.x, row = c.mode == 1 ? c.y / 2 : c.y;
        fixture_cell(col, row) = c.before;
        line_draw_map[row * 80 + col] = 36;
        console->keys("k");
        EXPECT_EQ(read_key(1), 'k') << c.name;
        Cell shown = console->last_frame().at(col, row);
        EXPECT_EQ(shown.ch, c.shown.ch) << c.name;
        EXPECT_EQ(shown.attr, c.shown.attr) << c.name;
        EXPECT_EQ(page_cell(col, row).ch, c.before.ch) << c.name;
        EXPECT_EQ(page_cell(col, row).attr, c.before.attr) << c.name;
        // Only the view shows the cursor: the cell keeps its line code.
        EXPECT_EQ(line_draw_map[row * 80 + col], 36) << c.name;
    }
}

// Markers as the frame shows them: 'X' in 07h on the cells under the shown anchors.
struct MarkerCase {
    const char* name;
    // With one anchor recorded, a two-step operation marks second_anchor, while a three-step one
    // marks first_anchor.
    int initial_steps, anchor_count;
    bool first_shown, second_shown;
};

TEST_F(ReadKeyTest, MarkersForTwoAndThreeStepOperations) {
    const MarkerCase cases[] = {
        {"two-step after first press", 2, 1, false, true},
        {"move after first press", 3, 1, true, false},
        {"move after second press", 3, 2, true, true},
        {"nothing recorded", 2, 0, false, false},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        fixture_cell(5, 5) = Cell{'a', 0x1F};
        fixture_cell(9, 7) = Cell{'b', 0x2F};
        area_operation.initial_steps = static_cast<uint8_t>(c.initial_steps);
        area_operation.anchor_count = static_cast<int16_t>(c.anchor_count);
        area_operation.first_anchor = AreaAnchor{5, 5, 'a', 0x1F};
        area_operation.second_anchor = AreaAnchor{9, 7, 'b', 0x2F};
        console->keys("k");
        read_key(1);
        const Frame& f = console->last_frame();
        EXPECT_EQ(f.at(5, 5).ch, c.first_shown ? 'X' : 'a') << c.name;
        EXPECT_EQ(f.at(9, 7).ch, c.second_shown ? 'X' : 'b') << c.name;
        if (c.second_shown) {
            EXPECT_EQ(f.at(9, 7).attr, 0x07) << c.name;
        }
        EXPECT_EQ(page_cell(5, 5).ch, 'a');
        EXPECT_EQ(page_cell(9, 7).attr, 0x2F);
    }
}

TEST_F(ReadKeyTest, APlotOnAnAnchorSurvivesTheMarker) {
    area_operation.initial_steps = 2;
    area_operation.anchor_count = 1;
    // The anchor's saved blank differs from the cell on purpose: putting it back after the wait
    // would erase the Z.
    area_operation.second_anchor = AreaAnchor{5, 5, ' ', 0x07};
    fixture_cell(5, 5) = Cell{'Z', 0x1E};  // plotted after the anchor was recorded
    console->keys("k");
    read_key(1);
    EXPECT_EQ(console->last_frame().at(5, 5).ch, 'X');
    EXPECT_EQ(page_cell(5, 5).ch, 'Z');
    EXPECT_EQ(page_cell(5, 5).attr, 0x1E);
}

TEST_F(ReadKeyTest, MarkersOfHalfBlockAnchorsSitInTheirCell) {
    editor.half_block_mode = 2;
    editor.plot_columns = 160;
    // Half column 100 is cell 50, which keeps the cursor off the marker's cell.
    editor.cursor_x = 100;
    area_operation.initial_steps = 2;
    area_operation.anchor_count = 1;
    // Anchors are in half-block units as well: 7 / 2 is column 3, and row 4 stays as it is in mode
    // 2.
    area_operation.second_anchor = AreaAnchor{7, 4, ' ', 0x07};
    console->keys("k");
    read_key(1);
    EXPECT_EQ(console->last_frame().at(3, 4).ch, 'X');
    EXPECT_EQ(page_cell(3, 4).ch, ' ');
}

TEST_F(ReadKeyTest, CellsComeBackWhenTheScriptEnds) {
    editor.half_block_mode = 1;
    editor.cursor_x = 3;
    editor.cursor_y = 4;
    // No key is queued, so the wait ends with the script instead of a returned key.
    run([] { read_key(1); });
    EXPECT_EQ(page_cell(3, 2).ch, 0x20);
    EXPECT_EQ(page_cell(3, 2).attr, 0x07);
}

}  // namespace
