/*
 * Tests the commands that act on a whole page or prompt for keys: fill, restore, width switch,
 * typing, page selection, flashing and border colour. Each test sets the shared editor state,
 * queues keys on the scripted console where the command will read them, and calls the command. It
 * then checks the page cells, the editor's fields, the line codes in line_draw_map and what the
 * console was told. The keys have to be queued before the call, since the commands read them while
 * they run.
 */
#include "app/screen_commands.hpp"

#include <cstring>

#include "../support.hpp"
#include "console/display.hpp"
#include "model/plot.hpp"
#include "ui/window.hpp"

namespace {

class ScreenCommandsTest : public MorvexTest {
protected:
    // A recognisable page: letters in every cell and a single vertical line at column 5.
    static void draw_sample(Cell* page) {
        // The letters repeat every 26 cells, so cell 6 holds 'g' and row 1 starts at 'a' + 80 %
        // 26, which is 'c'.
        for (int i = 0; i < 2000; ++i) page[i] = Cell{static_cast<uint8_t>('a' + i % 26), 0x1E};
        for (int y = 0; y < 25; ++y) page[y * 80 + 5] = Cell{0xB3, 0x07};
    }
    // Blank means a space in attribute 07h. The caller gives the size: 1000 cells for a 40-column
    // page, 2000 for an 80-column one.
    static bool page_is_blank(const Cell* page, int cells) {
        for (int i = 0; i < cells; ++i)
            if (page[i].ch != 0x20 || page[i].attr != 0x07) return false;
        return true;
    }
};

TEST_F(ScreenCommandsTest, FillThenRestoreBringsThePageBack) {
    draw_sample(fixture_page(editor.current_page));
    Cell before[2000];
    std::memcpy(before, editor.page_cells, sizeof before);
    // The sample was written straight into the cells, so its line codes are entered here.
    // Otherwise the zeros expected after the fill might only be the zeros the map began with.
    for (int i = 0; i < 2000; ++i) set_line_code(i, editor.page_cells[i].ch);
    editor.symbol = 0xDB;
    editor.colour = 0x1E;
    editor.paint_flag = PaintFlag::symbols;  // does not apply to a fill
    editor.line_draw_mode = 1;

    fill_page();
    for (int i = 0; i < 2000; ++i) {
        // ASSERT stops at the first wrong cell, where EXPECT could report up to 2000 of them.
        ASSERT_EQ(page_cell(i).ch, 0xDB) << i;
        ASSERT_EQ(page_cell(i).attr, 0x1E) << i;
        ASSERT_EQ(line_draw_map[i], 0) << i;
    }

    restore_page();
    EXPECT_EQ(std::memcmp(before, editor.page_cells, sizeof before), 0);
    EXPECT_EQ(line_draw_map[3 * 80 + 5], 36);  // the vertical line is known again
    EXPECT_EQ(editor.text_mode, 3);
    EXPECT_EQ(editor.cursor_x, 40);
}

TEST_F(ScreenCommandsTest, WidthSwitchAndRestore) {
    draw_sample(fixture_page(editor.current_page));
    for (int i = 0; i < 2000; ++i) set_line_code(i, editor.page_cells[i].ch);
    // Column 70 does not exist on a 40-column page, so the switch must pull the cursor back to 39,
    // the last one.
    editor.cursor_x = 70;
    area_operation.steps_left = 2;
    area_operation.anchor_count = 1;

    switch_screen_mode();
    EXPECT_EQ(editor.text_mode, 1);
    EXPECT_EQ(console_state.text_mode, 1);
    EXPECT_EQ(editor.screen_width, 40);
    EXPECT_EQ(editor.plot_columns, 40);
    EXPECT_EQ(editor.cursor_x, 39);
    EXPECT_TRUE(page_is_blank(editor.page_cells, 1000));
    EXPECT_EQ(area_operation.steps_left, 0);
    EXPECT_EQ(area_operation.anchor_count, 0);
    // All 2000 entries are checked although the narrow page has 1000 cells: no code of the wide
    // page may stay behind.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(line_draw_map[i], 0) << i;

    // Set again because the switch has already cleared it; without this the check after the
    // restore would prove nothing.
    area_operation.steps_left = 1;
    restore_page();
    EXPECT_EQ(editor.text_mode, 3);
    EXPECT_EQ(console_state.text_mode, 3);
    EXPECT_EQ(editor.screen_width, 80);
    EXPECT_EQ(editor.cursor_x, 40);
    EXPECT_EQ(area_operation.steps_left, 0);
    EXPECT_EQ(page_cell(5, 3).ch, 0xB3);
    EXPECT_EQ(page_cell(6, 0).ch, 'g');

    // The first Restore left a cleared 80-column page in the buffer.
    restore_page();
    // Restore works as an exchange: a second one undoes the first, width included.
    EXPECT_EQ(editor.screen_width, 40);
    EXPECT_TRUE(page_is_blank(editor.page_cells, 1000));
}

TEST_F(ScreenCommandsTest, WidthSwitchInHalfBlockModes) {
    struct Case {
        int half_block_mode, cursor_x;
        int want_plot_columns, want_cursor_x;
    } cases[] = {
        {2, 150, 80, 39},  // bound by the width in cells, not the plot columns
        {2, 30, 80, 30},
        {1, 50, 40, 39},
    };
    for (const auto& c : cases) {
        // The previous case left a 40-column screen, and each case has to start from 80 columns.
        reset_program_state();
        editor.half_block_mode = editor.seen_half_block_mode = static_cast<uint8_t>(c.half_block_mode);
        // Mode 2 has two plot columns to a cell, so 80 cells give 160; mode 1 has one. The switch
        // halves either count.
        editor.plot_columns = c.half_block_mode == 2 ? 160 : 80;
        editor.cursor_x = static_cast<int16_t>(c.cursor_x);
        switch_screen_mode();
        EXPECT_EQ(editor.plot_columns, c.want_plot_columns) << c.half_block_mode << " " << c.cursor_x;
        EXPECT_EQ(editor.cursor_x, c.want_cursor_x) << c.half_block_mode << " " << c.cursor_x;
    }
    // Restore in mode 2 doubles the middle of the row into plot columns, in either width.
    reset_program_state();
    editor.half_block_mode = editor.seen_half_block_mode = 2;
    editor.plot_columns = 160;
    switch_screen_mode();
    restore_page();
    EXPECT_EQ(editor.screen_width, 80);
    EXPECT_EQ(editor.plot_columns, 160);
    // The middle of 80 cells is 40, doubled to plot column 80; at 40 cells it is 20, doubled to
    // 40.
    EXPECT_EQ(editor.cursor_x, 80);
    restore_page();
    EXPECT_EQ(editor.screen_width, 40);
    EXPECT_EQ(editor.plot_columns, 80);
    EXPECT_EQ(editor.cursor_x, 40);
}

TEST_F(ScreenCommandsTest, ModeChangesOnAnotherPageKeepTheOtherPages) {
    draw_sample(fixture_page(0));
    draw_sample(fixture_page(2));
    // Makes page 2 current, so a command that always worked on page 0 would damage the copy
    // compared below.
    console->keys("2");
    select_page();
    Cell page0[2000];
    std::memcpy(page0, fixture_page(0), sizeof page0);

    switch_screen_mode();
    EXPECT_EQ(console_state.shown_page, 2);
    EXPECT_TRUE(page_is_blank(fixture_page(2), 1000));
    EXPECT_EQ(std::memcmp(page0, fixture_page(0), sizeof page0), 0);

    restore_page();
    EXPECT_EQ(console_state.shown_page, 2);
    EXPECT_EQ(fixture_page(2)[5].ch, 0xB3);
    EXPECT_EQ(std::memcmp(page0, fixture_page(0), sizeof page0), 0);
}

// A case with fewer than three cells to check repeats one. The first entry must be a cell that was
// typed into, since the test also checks its attribute.
struct TypeCase {
    const char* name;
    int x, y;
    const char* keys;
    int want_x, want_y;
    // cells that must hold a character afterwards
    struct {
        int x, y;
        uint8_t ch;
    } cells[3];
};

// Enter ends the typing and writes nothing. In the first case A and B bring the cursor to column
// 2, Bksp takes it back to 1, and C replaces B. In the last cell the cursor cannot advance, so c
// overwrites b.
TEST_F(ScreenCommandsTest, Typing) {
    const TypeCase cases[] = {
        {"backspace overwrites", 0, 3, "A B Bksp C Enter", 2, 3, {{0, 3, 'A'}, {1, 3, 'C'}, {2, 3, ' '}}},
        {"wraps to the next row", 79, 4, "x y Enter", 1, 5, {{79, 4, 'x'}, {0, 5, 'y'}, {1, 5, ' '}}},
        {"backspace to the row above", 0, 5, "Bksp z Enter", 0, 5, {{79, 4, 'z'}, {0, 5, ' '}, {0, 5, ' '}}},
        {"top left stays", 0, 0, "Bksp Bksp q Enter", 1, 0, {{0, 0, 'q'}, {1, 0, ' '}, {1, 0, ' '}}},
        {"last cell takes the rest",
         78,
         24,
         "a b c Enter",
         79,
         24,
         {{78, 24, 'a'}, {79, 24, 'c'}, {0, 0, ' '}}},
        {"escape and tab are typed", 10, 1, "Esc Tab Enter", 12, 1, {{10, 1, 27}, {11, 1, 9}, {12, 1, ' '}}},
        {"an extended key types 0 and its scan code",
         10,
         1,
         "F1 Enter",
         12,
         1,
         {{10, 1, 0}, {11, 1, 59}, {12, 1, ' '}}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        // The test's pointer is renewed so that the keys go to the console now installed.
        console = &install_scripted_console();
        editor.cursor_x = static_cast<int16_t>(c.x);
        editor.cursor_y = static_cast<int16_t>(c.y);
        editor.colour = 0x4F;
        console->keys(c.keys);
        type_text();
        EXPECT_EQ(editor.cursor_x, c.want_x) << c.name;
        EXPECT_EQ(editor.cursor_y, c.want_y) << c.name;
        for (const auto& cell : c.cells) EXPECT_EQ(page_cell(cell.x, cell.y).ch, cell.ch) << c.name;
        EXPECT_EQ(page_cell(c.cells[0].x, c.cells[0].y).attr, 0x4F) << c.name;
        EXPECT_EQ(console_state.view_cursor_col, c.want_x) << c.name;
        EXPECT_EQ(console_state.view_cursor_row, c.want_y) << c.name;
    }
}

// With the paint flag at symbols, typing changes the character but leaves the attribute at 07h; a
// fill ignores the flag.
TEST_F(ScreenCommandsTest, TypingHonoursThePaintFlagAndLineCodes) {
    editor.cursor_x = 3;
    editor.cursor_y = 2;
    editor.colour = 0x4F;
    editor.paint_flag = PaintFlag::symbols;
    console->type("\xC4\r");
    type_text();
    EXPECT_EQ(page_cell(3, 2).ch, 0xC4);
    EXPECT_EQ(page_cell(3, 2).attr, 0x07);
    EXPECT_EQ(line_draw_map[2 * 80 + 3], 4);
}

TEST_F(ScreenCommandsTest, TypingInHalfBlockModesWorksInCells) {
    editor.half_block_mode = editor.seen_half_block_mode = 1;
    editor.plot_rows = 50;
    editor.cursor_x = 10;
    // Mode 1 has two plot rows to a cell, so row 37 is cell row 18. Typing leaves the cursor on
    // that cell's upper half, 18 * 2 = 36.
    editor.cursor_y = 37;
    console->keys("h i Enter");
    type_text();
    EXPECT_EQ(page_cell(10, 18).ch, 'h');
    EXPECT_EQ(page_cell(11, 18).ch, 'i');
    EXPECT_EQ(editor.cursor_x, 12);
    EXPECT_EQ(editor.cursor_y, 36);

    reset_program_state();
    console = &install_scripted_console();
    editor.half_block_mode = editor.seen_half_block_mode = 2;
    editor.plot_columns = 160;
    editor.cursor_x = 21;
    console->keys("k Enter");
    type_text();
    EXPECT_EQ(page_cell(10, 12).ch, 'k');
    // Plot column 21 lies in cell 10; after one character the cursor is at cell 11, which is plot
    // column 22.
    EXPECT_EQ(editor.cursor_x, 22);
}

TEST_F(ScreenCommandsTest, PageSelection) {
    // A line character on the page to be chosen shows that selecting it rebuilds the line codes
    // from its cells.
    fixture_page(2)[0] = Cell{0xC4, 0x07};
    // The first three keys are not page numbers from 0 to 3 and must be passed over.
    console->keys("5 Esc x 2");
    select_page();
    EXPECT_EQ(editor.current_page, 2);
    EXPECT_EQ(editor.page_cells, fixture_page(2));
    EXPECT_EQ(console_state.shown_page, 2);
    EXPECT_EQ(line_draw_map[0], 4);
    // The question stood on page 0 and left it as it was.
    EXPECT_EQ(console->last_frame().page, 0);
    EXPECT_NE(console->last_frame().row_text(12).find("Enter page number (0-3) :"), std::string::npos);
    EXPECT_TRUE(page_is_blank(fixture_page(0), 2000));

    editor.symbol = '#';
    // Plotting has to follow the selected page: cell 7 * 80 + 7 changes on page 2 and stays blank
    // on page 0.
    plot(7, 7);
    EXPECT_EQ(fixture_page(2)[7 * 80 + 7].ch, '#');
    EXPECT_EQ(fixture_page(0)[7 * 80 + 7].ch, ' ');
}

TEST_F(ScreenCommandsTest, FlashingTwiceKeepsEveryPage) {
    draw_sample(fixture_page(0));
    draw_sample(fixture_page(1));
    // Each page is its own run of cells: the two are kept apart.
    Cell before[2][max_page_cells];
    for (int page = 0; page < 2; ++page) std::memcpy(before[page], fixture_page(page), sizeof before[page]);
    // One key for the message of each toggle.
    console->keys("x y");

    toggle_flashing();
    EXPECT_EQ(editor.bright_backgrounds, 1);
    EXPECT_TRUE(console_state.bright_backgrounds);
    const Frame& shown = console->last_frame();
    EXPECT_TRUE(shown.bright_backgrounds);
    // Bright backgrounds and flashing exclude each other, so setting one reports the other as off.
    // Both messages fill 21 columns, hence the trailing space after "on".
    EXPECT_EQ(shown.row_text(12).substr(28, 21), "  Flashing is now off");

    toggle_flashing();
    EXPECT_EQ(editor.bright_backgrounds, 0);
    EXPECT_FALSE(console_state.bright_backgrounds);
    EXPECT_EQ(console->last_frame().row_text(12).substr(28, 21), "  Flashing is now on ");
    for (int page = 0; page < 2; ++page)
        EXPECT_EQ(std::memcmp(before[page], fixture_page(page), sizeof before[page]), 0) << page;
}

TEST_F(ScreenCommandsTest, BorderColourKeepsTheLowFourBits) {
    // Background 1, foreground 4, bright: 1Ch.
    console->keys("B 4 8 Esc");
    choose_border_colour();
    // The background's 10h is masked away: 1Ch & 0Fh = 0Ch.
    EXPECT_EQ(editor.border_colour, 0x0C);
    EXPECT_EQ(console_state.border_colour, 0x0C);
}

}  // namespace
