/*
 * Feeds scripted keystrokes to the text and number input routines and to the error box, then
 * checks the value returned, the cells drawn and where the cursor ends. A test opens a window,
 * queues keys on the scripted console and makes the call inside run, which comes back even when
 * the script ends before the routine does. The window is then still open, so its cells and cursor
 * can be read straight from the window stack. Tests that loop over cases reset the program state
 * and install a new console before each one, because windows, keys and frames would otherwise
 * carry over.
 */
#include <cstring>
#include <string>
#include <vector>

#include "../support.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

class InputTest : public MorvexTest {
protected:
    // Runs input_line in a fresh window of the given interior size.
    std::string field(int width, int height, int max_len, const char* keys) {
        // The interior starts at column 10, row 5, so a console cursor position is the window
        // position plus these.
        open_window(10, 5, width, height, 0x1F, 1, nullptr);
        console->keys(keys);
        char buffer[300];
        std::memset(buffer, 'z', sizeof buffer);  // whatever was there is ignored
        run([&] { input_line(max_len, buffer); });
        // The length is bounded because a script without Enter can leave the buffer with no
        // terminator among the 'z' bytes.
        return std::string(buffer, strnlen(buffer, sizeof buffer));
    }
    std::vector<std::string> interior_rows() {
        // Needs an open window: top is -1 when the stack is empty, which is no valid index.
        const Window& w = window_stack.windows[window_stack.top];
        std::vector<std::string> rows;
        for (int r = 0; r < w.height; ++r) {
            std::string row;
            for (int c = 0; c < w.width; ++c) {
                const uint8_t ch = window_cell(c, r).ch;
                row += ch >= 32 && ch < 127 ? static_cast<char>(ch) : '?';
            }
            rows.push_back(row);
        }
        return rows;
    }
    const Window& top() { return window_stack.windows[window_stack.top]; }
};

// Three letters fit, so d, e and f leave no trace in the buffer or the row, and no tone sounds.
// Enter ends the field without moving the cursor from column 3.
TEST_F(InputTest, FullFieldIgnoresFurtherKeysSilently) {
    EXPECT_EQ(field(10, 1, 3, "abcdef Enter"), "abc");
    EXPECT_EQ(interior_rows(), (std::vector<std::string>{"abc       "}));
    EXPECT_EQ(top().cursor_col, 3);
    EXPECT_TRUE(console->tones.empty());
}

TEST_F(InputTest, EchoUsesTheConsoleAttribute) {
    open_window(10, 5, 10, 1, 0x1F, 1, nullptr);
    // Set after the window is opened, so the echoed letter takes 4Eh while the untouched cell
    // beside it still shows the window's 1Fh.
    console_set_text_attribute(0x4E);
    console->keys("a Enter");
    char buffer[81];
    run([&] { input_line(80, buffer); });
    EXPECT_EQ(window_cell(0, 0).attr, 0x4E);
    EXPECT_EQ(window_cell(1, 0).attr, 0x1F);
}

// In a window 4 wide, "abcd" fills row 0 and e lands at (0, 1). The first Backspace removes e, and
// the second steps up to (3, 0) and removes d. On the screen that is column 10 + 3 = 13, row 5.
TEST_F(InputTest, BackspaceAtColumnZeroErasesTheRowAbove) {
    field(4, 3, 80, "abcde Bksp Bksp");
    EXPECT_EQ(interior_rows(), (std::vector<std::string>{"abc ", "    ", "    "}));
    EXPECT_EQ(top().cursor_col, 3);
    EXPECT_EQ(top().cursor_row, 0);
    EXPECT_EQ(console_state.cursor_col[0], 13);
    EXPECT_EQ(console_state.cursor_row[0], 5);

    // The second pass types X after the same keys, to show that the stored text shrank with the
    // display: X takes the place of d.
    reset_program_state();
    console = &install_scripted_console();
    EXPECT_EQ(field(4, 3, 80, "abcde Bksp Bksp X Enter"), "abcX");
}

TEST_F(InputTest, BackspaceOnScrolledOutTextClearsTheFirstCell) {
    // "abc" fills the row and scrolls away; 'd' lands at (0, 0).
    EXPECT_EQ(field(3, 1, 80, "abcd Bksp Bksp Enter"), "ab");
    // The second Backspace drops c from the text although its cell has scrolled away. With no row
    // above to step to, the cursor stays at (0, 0).
    EXPECT_EQ(interior_rows(), (std::vector<std::string>{"   "}));
    EXPECT_EQ(top().cursor_col, 0);
    EXPECT_EQ(top().cursor_row, 0);
}

TEST_F(InputTest, BackspaceOnAnEmptyFieldDoesNothing) {
    EXPECT_EQ(field(10, 2, 80, "Bksp a Bksp Bksp b Enter"), "b");
    EXPECT_EQ(interior_rows(), (std::vector<std::string>{"b         ", "          "}));
}

TEST_F(InputTest, EscapeIsTypedLikeAnyCharacterAndExtendedKeysAreDropped) {
    // Esc (27) and Ctrl-A (1) are stored and drawn as glyphs, while Left, F1 and Ctrl-J add
    // nothing, which makes four cells. The expected literal is split because "\x01b" would be read
    // as the single character 1Bh.
    EXPECT_EQ(field(10, 1, 80, "a Esc Left F1 Ctrl-J Ctrl-A b Enter"),
              "a\x1b\x01"
              "b");
    EXPECT_EQ(window_cell(1, 0).ch, 27);
    EXPECT_EQ(window_cell(2, 0).ch, 1);
    EXPECT_EQ(window_cell(3, 0).ch, 'b');
    EXPECT_EQ(top().cursor_col, 4);
}

// The editing field starts with its text, which Backspace takes back; it types only
// printable characters, and Escape ends it without keeping the text.
TEST_F(InputTest, EditFieldStartsWithItsTextAndEscapeCancels) {
    const struct {
        const char* keys;
        bool kept;
        const char* want;
    } cases[] = {
        {"Enter", true, "Dawn"},
        {"Bksp Bksp sk Enter", true, "Dask"},
        {"Bksp*5 Ctrl-A Tab Left Esc", false, ""},
        {"Ctrl-A Tab Ctrl-J F1 Left ! Enter", true, "Dawn!"},
        {"xyz Enter", true, "Dawnx"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        reset_program_state();
        console = &install_scripted_console();
        open_window(10, 5, 10, 1, 0x1F, 1, nullptr);
        console->keys(c.keys);
        // Six bytes hold the limit of five characters and the terminator, so "Dawn" has room for x
        // but not for y or z.
        char buffer[6] = "Dawn";
        // Starts as the opposite of the expected answer, so a call that never returned a result
        // fails the check.
        bool kept = !c.kept;
        run([&] { kept = input_edit_line(5, buffer); });
        EXPECT_EQ(kept, c.kept);
        EXPECT_STREQ(buffer, c.want);
        EXPECT_EQ(interior_rows()[0], std::string(c.want) + std::string(10 - std::strlen(c.want), ' '));
    }
}

// Conversion skips leading blanks, takes an optional sign and stops at the first character that is
// not a digit, so "1 2" gives 1. The result keeps only the low 16 bits: 99999999999 leaves
// 1215752191 in 32 bits, whose low half is 59391, or -6145 as a signed value.
TEST_F(InputTest, NumberConversion) {
    const struct {
        const char* keys;
        int16_t want;
    } cases[] = {
        {"Space Space -12x Enter", -12},
        {"+7 Enter", 7},
        {"40000 Enter", 40000 - 65536},
        {"65537 Enter", 1},
        {"-32768 Enter", -32768},
        {"99999999999 Enter", -6145},  // accumulated in 32 bits, then the low 16
        {"Enter", 0},
        {"abc Enter", 0},
        {"- Enter", 0},
        {"Tab 5 Enter", 5},
        {"1 Space 2 Enter", 1},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        open_window(0, 1, 80, 5, 0x1F, 1, nullptr);
        console->keys(c.keys);
        // A start value that no case expects shows that empty or unusable input really stores 0.
        int16_t result = 123;
        run([&] { input_number(&result); });
        EXPECT_EQ(result, c.want) << c.keys;
    }
}

struct ErrorBoxCase {
    std::string message;
    std::vector<std::string> want;  // interior rows while the box waits
};

// The interior is 40 by 4, and the message starts after an indent of two, leaving 38 cells on its
// first row. With 78 characters, 38 and then 40 fill the last two rows exactly, so the final wrap
// scrolls the heading up to the top row.
TEST_F(InputTest, ErrorBoxShowsTheMessageBeepsWaitsAndCloses) {
    const std::string m39 = "123456789012345678901234567890123456789";
    const std::string m78 = m39 + "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLM";
    const ErrorBoxCase cases[] = {
        {"No such file or directory",
         {std::string(40, ' '), "  MORVEX error:" + std::string(25, ' '),
          "  No such file or directory" + std::string(13, ' '), std::string(40, ' ')}},
        {m39,
         {std::string(40, ' '), "  MORVEX error:" + std::string(25, ' '), "  " + m39.substr(0, 38),
          "9" + std::string(39, ' ')}},
        // The wrap after the 78th character is a line feed on the last row.
        {m78,
         {"  MORVEX error:" + std::string(25, ' '), "  " + m78.substr(0, 38), m78.substr(38),
          std::string(40, ' ')}},
        // Words go whole onto the next row, after the indent; one that ends on the
        // last column stays.
        {"No journal: it could not be written: No space left on device",
         {std::string(40, ' '), "  MORVEX error:" + std::string(25, ' '),
          "  No journal: it could not be written:  ", "  No space left on device" + std::string(15, ' ')}},
        {std::string(30, 'x') + " 1234567",
         {std::string(40, ' '), "  MORVEX error:" + std::string(25, ' '),
          "  " + std::string(30, 'x') + " 1234567", std::string(40, ' ')}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        for (int i = 0; i < 2000; ++i) fixture_cell(i) = Cell{'.', 0x07};
        console->keys("x");
        run([&] { error_box(c.message.c_str()); });
        ASSERT_EQ(console->frames.size(), 3u);  // at the tone, the delay and the key
        const Frame& shown = console->frames.back();
        std::vector<std::string> rows;
        for (int r = 10; r < 14; ++r) rows.push_back(shown.row_text(r).substr(20, 40));
        EXPECT_EQ(rows, c.want) << c.message;
        EXPECT_EQ(shown.at(19, 9).ch, 201);
        EXPECT_EQ(shown.at(25, 12).attr, ui_colour(UiSlot::error_box));
        EXPECT_EQ(console->tones, std::vector<int>{50});
        EXPECT_EQ(console->delays, std::vector<int>{500});
        EXPECT_EQ(window_stack.top, -1);
        // The area is the 40 by 4 interior with its frame, 42 by 6 cells, and it must show the
        // dots again once the box is closed.
        EXPECT_EQ(page_rows_text(9, 14, 19, 60), std::vector<std::string>(6, std::string(42, '.')));
    }
}

// If the box read only part of the Left key, the next console_getch would return the rest of it
// instead of 'a'.
TEST_F(InputTest, ErrorBoxTakesAnExtendedKeyWhole) {
    console->keys("Left a");
    run([] { error_box("Disk full"); });
    EXPECT_EQ(window_stack.top, -1);
    EXPECT_EQ(console_getch(), 'a');
}

}  // namespace
