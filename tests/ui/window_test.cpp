/*
 * Opens, writes to, closes and reopens text windows, and checks that what lies beneath comes back
 * unchanged. Windows are kept as a stack whose top is -1 when empty, and their cells are held in
 * window_page, apart from the page in display memory. Most tests read the result through
 * console_compose, which gives the screen with the windows over the page. Two cursors have to
 * agree: the one in the Window record counts from its interior, while the console's counts from
 * the corner of the screen.
 */
#include "ui/window.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "../support.hpp"

namespace {

class WindowTest : public MorvexTest {
protected:
    // Fills the current page with '.' in 07h so that untouched cells show.
    void dotted_page() {
        // 2000 cells are one page of 80 by 25.
        for (int i = 0; i < 2000; ++i) fixture_cell(i) = Cell{'.', 0x07};
    }
    // Every byte of display memory different from its neighbours.
    void patterned_memory() {
        uint8_t* bytes = display_memory.bytes();
        // Multiplying by 7 makes neighbouring bytes differ, but that alone repeats every 256
        // bytes. Adding i / 256 changes each block, so a restore that is off by 256 bytes shows up
        // as well.
        for (int i = 0; i < display_bytes; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    }
};

// Screen rows as text, the windows over the page; frame glyphs drawn as = | / \.
std::vector<std::string> screen_text(int first_row, int last_row, int first_col, int last_col) {
    ScreenImage screen;
    console_compose(screen, 80, 25);
    std::vector<std::string> rows;
    for (int y = first_row; y <= last_row; ++y) {
        std::string row;
        for (int x = first_col; x <= last_col; ++x) {
            const uint8_t ch = screen.at(x, y).ch;
            switch (ch) {
                case 205: row += '='; break;
                case 186: row += '|'; break;
                case 201:
                case 188: row += '/'; break;
                case 187:
                case 200: row += '\\'; break;
                default: row += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : '?';
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// Screen coordinates on the current page: a window at x 10 with its own cursor at column 2 gives
// 12 here.
int cursor_col() { return console_state.cursor_col[editor.current_page]; }
int cursor_row() { return console_state.cursor_row[editor.current_page]; }

struct FrameCase {
    const char* name;
    int x, y, width, height, style;
    int first_row, last_row, first_col, last_col;  // screen area shown
    std::vector<std::string> want;
};

// The position given is that of the interior's first cell, and the frame goes one cell outside it.
// Frame parts that would fall off the screen are left out while the rest is drawn: at x 0 the left
// side is missing, and at 0, 0 with 80 by 25 there is no frame at all. Most of the areas shown
// reach one cell past the frame, to prove that nothing beyond it is touched.
TEST_F(WindowTest, FramesStopAtTheScreenEdges) {
    const FrameCase cases[] = {
        {"inside",
         5,
         5,
         4,
         2,
         1,
         3,
         8,
         3,
         10,
         {"........", "./====\\.", ".|    |.", ".|    |.", ".\\====/.", "........"}},
        {"left edge", 0, 5, 3, 1, 1, 4, 7, 0, 4, {"===\\.", "   |.", "===/.", "....."}},
        {"top edge", 5, 0, 3, 1, 1, 0, 2, 3, 9, {".|   |.", ".\\===/.", "......."}},
        {"right edge", 77, 5, 3, 1, 1, 3, 7, 75, 79, {".....", "./===", ".|   ", ".\\===", "....."}},
        {"bottom edge", 5, 24, 3, 1, 1, 22, 24, 3, 9, {".......", "./===\\.", ".|   |."}},
        {"whole screen", 0, 0, 80, 25, 1, 0, 0, 0, 1, {"  "}},
        {"no frame", 5, 5, 3, 1, 0, 4, 6, 4, 8, {".....", ".   .", "....."}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        dotted_page();
        open_window(c.x, c.y, c.width, c.height, 0x1F, c.style, nullptr);
        EXPECT_EQ(screen_text(c.first_row, c.last_row, c.first_col, c.last_col), c.want) << c.name;
        // Cells are stored row by row, 80 to a row, so this is the first interior cell.
        EXPECT_EQ(window_stack.window_page[c.y * 80 + c.x].attr, 0x1F) << c.name;
        EXPECT_EQ(cursor_col(), c.x) << c.name;
        EXPECT_EQ(cursor_row(), c.y) << c.name;
        close_window();
        // After closing, the area must be dots throughout, including the cells under the frame.
        EXPECT_EQ(screen_text(c.first_row, c.last_row, c.first_col, c.last_col),
                  std::vector<std::string>(c.want.size(), std::string(c.last_col - c.first_col + 1, '.')))
            << c.name;
    }
}

struct TitleCase {
    const char* name;
    int x, y, width, height;
    const char* title;
    std::vector<std::string> want;  // frame row above the interior (if any) and the interior
    int want_col, want_row;         // text cursor after opening
};

// The text starts after half of the spare width, rounded down: "Hi!" in 10 cells leaves 7, so 3 go
// before it. The cursor ends two rows below the title's last row, which is row 1 for a title on
// the frame and row 2 when "EFG" wraps onto row 0. With no room for a top frame the title goes on
// row 1, and the cursor on row 3. An empty title still moves the cursor, but a null one leaves it
// on row 0.
TEST_F(WindowTest, TitlesOnTheFrameOrInside) {
    const TitleCase cases[] = {
        {"centred", 10, 5, 10, 2, "Hi!", {"/===Hi!====\\", "|          |", "|          |"}, 0, 1},
        {"odd spare cell drops", 10, 5, 10, 2, "Hi", {"/====Hi====\\", "|          |", "|          |"}, 0, 1},
        {"longer than width wraps", 10, 5, 4, 3, "ABCDEFG", {"/ABCD\\", "|EFG |", "|    |", "|    |"}, 0, 2},
        {"empty title", 10, 5, 4, 2, "", {"/====\\", "|    |", "|    |"}, 0, 1},
        {"absent title", 10, 5, 4, 2, nullptr, {"/====\\", "|    |", "|    |"}, 0, 0},
        {"no top frame: inside", 10, 0, 6, 4, "ab", {"|      |", "|  ab  |", "|      |", "|      |"}, 0, 3},
    };
    for (const auto& c : cases) {
        reset_program_state();
        open_window(c.x, c.y, c.width, c.height, 0x1F, 1, c.title);
        // The frame row is included only when there is a screen row above the interior.
        const int top = c.y >= 1 ? c.y - 1 : 0;
        EXPECT_EQ(screen_text(top, c.y + c.height - 1, c.x - 1, c.x + c.width), c.want) << c.name;
        const Window& w = window_stack.windows[window_stack.top];
        EXPECT_EQ(w.cursor_col, c.want_col) << c.name;
        EXPECT_EQ(w.cursor_row, c.want_row) << c.name;
        EXPECT_EQ(cursor_row(), c.y + c.want_row) << c.name;
        // A null title is stored as an empty string.
        EXPECT_STREQ(w.title, c.title ? c.title : "") << c.name;
    }
}

TEST_F(WindowTest, TitleIsStoredUpTo79Characters) {
    const std::string long_title(100, 'T');
    open_window(0, 1, 80, 20, 0x1F, 1, long_title.c_str());
    // strlen gives 79 only if the stored copy is terminated straight after the last character
    // kept.
    EXPECT_EQ(std::strlen(window_stack.windows[0].title), 79u);
}

TEST_F(WindowTest, TextWrapsAtTheRightEdgeAndNewlinesStartAtColumnZero) {
    open_window(10, 5, 4, 3, 0x1F, 1, nullptr);
    // Here '\n' does both moves, down a row and back to column 0, so "xy" starts row 2 after "ef".
    // Through window_putc, as tested below, codes 10 and 13 each do only one of them.
    window_puts("abcdef\nxy");
    EXPECT_EQ(screen_text(5, 7, 10, 13), (std::vector<std::string>{"abcd", "ef  ", "xy  "}));
    const Window& w = window_stack.windows[0];
    EXPECT_EQ(w.cursor_col, 2);
    EXPECT_EQ(w.cursor_row, 2);
    EXPECT_EQ(cursor_col(), 12);
    EXPECT_EQ(cursor_row(), 7);

    // 10 only returns to column 0; 13 only goes down a row.
    window_gotoxy(1, 0);
    window_putc(10);
    EXPECT_EQ(w.cursor_col, 0);
    EXPECT_EQ(w.cursor_row, 0);
    window_gotoxy(2, 0);
    window_putc(13);
    EXPECT_EQ(w.cursor_col, 2);
    EXPECT_EQ(w.cursor_row, 1);
    EXPECT_EQ(cursor_col(), 12);
    EXPECT_EQ(cursor_row(), 6);

    // put_cell writes 10, 13 and 0 as glyphs in its own colour.
    window_gotoxy(0, 0);
    // Each call also moves the cursor on, which is why the three codes land in columns 0, 1 and 2.
    window_put_cell(10, 0x4E);
    window_put_cell(13, 0x4E);
    window_put_cell(0, 0x4E);
    EXPECT_EQ(window_cell(0, 0).ch, 10);
    EXPECT_EQ(window_cell(1, 0).ch, 13);
    EXPECT_EQ(window_cell(2, 0).ch, 0);
    EXPECT_EQ(window_cell(2, 0).attr, 0x4E);

    // A cursor set past the right edge writes on past it without wrapping.
    window_gotoxy(4, 1);
    // The interior has columns 0 to 3, so Q overwrites a cell of the right-hand frame and the
    // cursor moves on to 5. Wrapping can be relied on only when writing starts inside the
    // interior.
    window_puts("Q");
    EXPECT_EQ(window_cell(4, 1).ch, 'Q');
    EXPECT_EQ(w.cursor_col, 5);
    EXPECT_EQ(w.cursor_row, 1);
}

TEST_F(WindowTest, LineFeedOnTheLastRowScrollsKeepingColours) {
    open_window(10, 5, 3, 3, 0x1F, 1, nullptr);
    // Each row in a colour of its own.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) window_put_cell(static_cast<uint8_t>('a' + 3 * r + c), 0x10 + r);
    // The last put wrapped: rows moved up and the last row's characters are blank.
    EXPECT_EQ(screen_text(4, 8, 9, 13),
              (std::vector<std::string>{"/===\\", "|def|", "|ghi|", "|   |", "\\===/"}));
    // The rows were written in 10h, 11h and 12h. Scrolling moves colours along with characters, so
    // 11h and 12h go up a row, and the bottom row has its characters blanked but stays 12h.
    EXPECT_EQ(window_cell(0, 0).attr, 0x11);
    EXPECT_EQ(window_cell(0, 1).attr, 0x12);
    EXPECT_EQ(window_cell(0, 2).attr, 0x12);  // the last row keeps its colours
    const Window& w = window_stack.windows[0];
    EXPECT_EQ(w.cursor_col, 0);
    EXPECT_EQ(w.cursor_row, 2);

    // The newline on the last row scrolls once more, taking z up to the middle row and "def" off
    // the top.
    window_puts("z\n");
    EXPECT_EQ(screen_text(5, 7, 10, 12), (std::vector<std::string>{"ghi", "z  ", "   "}));
}

TEST_F(WindowTest, HeightOneWindowOnlyBlanksItsRow) {
    dotted_page();
    open_window(10, 5, 3, 1, 0x1F, 1, nullptr);
    // "abc" fills the only row and the wrap has nothing to move up, so the row is blanked and d
    // starts it again.
    window_puts("abcd");
    EXPECT_EQ(screen_text(4, 6, 9, 13), (std::vector<std::string>{"/===\\", "|d  |", "\\===/"}));
}

TEST_F(WindowTest, WindowPrintfCutsOutputAt255Characters) {
    open_window(0, 0, 80, 25, 0x1F, 0, nullptr);
    const std::string text(300, 'x');
    // The formatted text would be 305 characters long. The cut falls inside the x's, so the number
    // never appears, and the cursor stops after 255 cells: three full rows of 80 and 15 more.
    window_printf("%s%d", text.c_str(), 12345);
    int written = 0;
    for (int i = 0; i < 2000; ++i) written += window_stack.window_page[i].ch == 'x';
    EXPECT_EQ(written, 255);
    EXPECT_EQ(window_stack.windows[0].cursor_col, 255 % 80);
    EXPECT_EQ(window_stack.windows[0].cursor_row, 255 / 80);
}

TEST_F(WindowTest, ClearWindowBlanksTheInteriorInTheWindowColour) {
    dotted_page();
    open_window(10, 5, 4, 2, 0x1F, 1, " T ");
    // The title has left the cursor on row 1, so q goes to (0, 1), where clear_window has to blank
    // it.
    window_put_cell('q', 0x4E);
    // A console colour unlike the window's shows which one clearing uses: the cells come back in
    // 1Fh, not 70h. The frame and its title stay, and the cursor returns to (0, 0).
    console_set_text_attribute(0x70);
    clear_window();
    EXPECT_EQ(screen_text(4, 7, 9, 14), (std::vector<std::string>{"/ T =\\", "|    |", "|    |", "\\====/"}));
    EXPECT_EQ(window_cell(1, 0).attr, 0x1F);
    EXPECT_EQ(window_stack.windows[0].cursor_row, 0);
    EXPECT_EQ(cursor_col(), 10);
    EXPECT_EQ(cursor_row(), 5);
}

// Three overlapping windows are closed in reverse order, each close bringing back the text
// attribute and cursor in force before that window opened. The cursor at column 33, row 17 and the
// attribute 5Ah belong to the state before the first window, so they return only with the last
// close.
TEST_F(WindowTest, NestedClosesRestoreEveryByteCursorAndAttribute) {
    patterned_memory();
    console_set_cursor(0, 33, 17);
    console_set_text_attribute(0x5A);
    std::vector<uint8_t> before(display_memory.bytes(), display_memory.bytes() + display_bytes);

    open_window(0, 0, 30, 10, 0x1F, 1, " Outer ");
    window_puts("outer text");
    open_window(20, 5, 60, 20, 0x4E, 1, nullptr);  // reaches the right and bottom edges
    window_puts("inner");
    open_window(5, 3, 10, 4, 0x70, 0, "plain");
    window_puts("top");

    close_window();
    EXPECT_EQ(console_state.text_attribute, 0x4E);
    // "inner" left the cursor five columns into a window that starts at column 20, row 5.
    EXPECT_EQ(cursor_col(), 20 + 5);
    EXPECT_EQ(cursor_row(), 5);
    close_window();
    EXPECT_EQ(console_state.text_attribute, 0x1F);
    close_window();
    EXPECT_EQ(window_stack.top, -1);
    EXPECT_TRUE(std::memcmp(before.data(), display_memory.bytes(), display_bytes) == 0);
    EXPECT_EQ(cursor_col(), 33);
    EXPECT_EQ(cursor_row(), 17);
    EXPECT_EQ(console_state.text_attribute, 0x5A);
    // A save buffer lasts only as long as its window; with the stack empty, every slot must be
    // null again.
    for (const auto& buffer : window_stack.save_buffers) EXPECT_EQ(buffer, nullptr);
}

// A closed window's record stays in its slot above top, and reopen_window opens the next one up,
// so the outer window has to come back before the inner one. Position, frame, title and colour
// return, but the text written into the window does not.
TEST_F(WindowTest, ReopenBringsBackTheOuterWindowThenTheInnerOneBlank) {
    dotted_page();
    open_window(2, 2, 20, 6, 0x1F, 1, " Main ");
    window_puts("Draw");
    open_window(10, 5, 12, 3, 0x4E, 1, " Sub ");
    window_puts("Fill");
    const auto both_open = screen_text(0, 10, 0, 25);
    close_window();
    close_window();

    reopen_window();
    EXPECT_EQ(window_stack.top, 0);
    EXPECT_EQ(screen_text(1, 8, 1, 22),
              (std::vector<std::string>{"/======= Main =======\\", "|                    |",
                                        "|                    |", "|                    |",
                                        "|                    |", "|                    |",
                                        "|                    |", "\\====================/"}));
    reopen_window();
    EXPECT_EQ(window_stack.top, 1);
    EXPECT_EQ(window_stack.windows[1].attribute, 0x4E);
    EXPECT_EQ(console_state.text_attribute, 0x4E);
    auto expected = both_open;
    // The window starts at (2, 2) and its title puts the cursor on interior row 1, so "Draw" was
    // on screen row 3 from column 2. In the same way "Fill" was on row 6 from column 10.
    expected[3].replace(2, 4, "    ");   // "Draw" is gone, the rest is as before
    expected[6].replace(10, 4, "    ");  // and so is "Fill"
    EXPECT_EQ(screen_text(0, 10, 0, 25), expected);
}

// Text mode 1 has 40 columns and mode 3 has 80. The first window switches to 80, and only the last
// one to close switches back, so the nested window below must leave mode 3 in place.
TEST_F(WindowTest, FortyColumnPageIsSpreadOverEvenColumnsWhileWindowsAreOpen) {
    console_set_text_mode(1);
    editor.screen_width = 40;
    document_select_page(2);
    editor.bright_backgrounds = 1;  // as toggle_flashing leaves it
    console_set_bright_backgrounds(true);
    for (int i = 0; i < 1000; ++i) fixture_cell(i) = Cell{static_cast<uint8_t>('A' + i % 26), 0x1E};
    for (int i = 0; i < 2000; ++i) display_memory.page(1)[i] = Cell{'p', 0x02};

    open_window(50, 20, 10, 2, 0x4F, 1, nullptr);
    EXPECT_EQ(console_state.text_mode, 3);
    EXPECT_EQ(console_state.shown_page, 2);
    EXPECT_TRUE(console_state.bright_backgrounds);
    EXPECT_EQ(window_stack.switched_to_80, 1);
    // Cell n of a page row is shown at column 2n, with a blank after it. The second row starts
    // with O because its first cell is number 40, and 40 % 26 is 14.
    EXPECT_EQ(screen_text(0, 1, 0, 11), (std::vector<std::string>{"A B C D E F ", "O P Q R S T "}));
    // Column 2 holds the page's second cell in its own colour, while the filler in column 1 is
    // 07h.
    EXPECT_EQ(window_stack.window_page[2].attr, 0x1E);
    EXPECT_EQ(window_stack.window_page[1].attr, 0x07);
    open_window(5, 5, 4, 1, 0x70, 1, nullptr);
    close_window();
    EXPECT_EQ(console_state.text_mode, 3);

    // The spread is the screen's alone: the page stays as it was, and shows again.
    close_window();
    EXPECT_EQ(console_state.text_mode, 1);
    EXPECT_EQ(console_state.shown_page, 2);
    EXPECT_TRUE(console_state.bright_backgrounds);
    EXPECT_EQ(window_stack.switched_to_80, 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(page_cell(i).ch, 'A' + i % 26) << i;
    ScreenImage shown;
    console_compose(shown, 40, 25);
    EXPECT_EQ(shown.columns, 40);
    // Back at 40 columns the letters stand side by side again, so C is at column 2, not 4.
    EXPECT_EQ(shown.at(2, 0).ch, 'C');
    EXPECT_EQ(shown.at(2, 0).attr, 0x1E);
    EXPECT_EQ(display_memory.page(1)[1999].ch, 'p');  // the other pages keep their content
}

// The stack takes ten windows, and opening one more prints the message and exits with code 1.
// EXPECT_EXIT runs the block in a child process, so the exit does not end the test run.
TEST_F(WindowTest, EleventhNestedWindowEndsTheProgram) {
    EXPECT_EXIT(
        {
            for (int i = 0; i < 11; ++i) open_window(i, i, 10, 2, 0x1F, 1, nullptr);
        },
        ::testing::ExitedWithCode(1), "too many windows");
}

}  // namespace
