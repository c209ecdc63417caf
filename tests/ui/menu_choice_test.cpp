/*
 * Drives menu_choice with scripted keys and clicks, then checks the value it returns and the
 * attributes it leaves in the window. The fixture's choose opens a window that fits the grid,
 * queues the input and runs the menu at interior cell (1, 1), while the highlight tests open their
 * own window and put the grid at (0, 0). The table tests reset the program and install a new
 * console before each row, so one case cannot affect the next.
 */
#include <string>

#include "../support.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

class MenuChoiceTest : public MorvexTest {
protected:
    // Opens a window for the grid and runs menu_choice on the scripted keys.
    // Returns the result, or -2 when the keys ran out first.
    int choose(const std::string& letters, int columns, int rows, int entry_width, uint8_t initial,
               int case_sensitive, const char* keys) {
        // The two extra columns and rows leave a one-cell margin round the grid: one column and
        // five rows of width 3 need a 5 by 7 interior.
        open_window(10, 5, columns * entry_width + 2, rows + 2, 0x1F, 1, nullptr);
        console->keys(keys);
        // -2 cannot be mistaken for a result, since Escape gives -1 and a choice gives a code from
        // 0 to 255.
        int result = -2;
        run([&] {
            result = menu_choice(letters.data(), 1, 1, columns, rows, entry_width, initial, case_sensitive);
        });
        return result;
    }
};

struct ChoiceCase {
    const char* name;
    const char* letters;
    int columns, rows;
    uint8_t initial;
    int case_sensitive;
    const char* keys;
    int want;
};

TEST_F(MenuChoiceTest, KeysChooseEntries) {
    // Entries fill the grid row by row. With "ABCDEF" in three columns, Down goes from A to D, two
    // Rights reach F and Up ends on C.
    const ChoiceCase cases[] = {
        {"typed letter", "DCFSO", 1, 5, 0, 0, "F", 'F'},
        {"lowercase gives the list's uppercase", "DCFSO", 1, 5, 0, 0, "s", 'S'},
        {"case-sensitive ignores lowercase", "DCFSO", 1, 5, 0, 1, "s Enter", 'D'},
        {"case-sensitive exact lowercase", "DcC", 1, 3, 0, 1, "c", 'c'},
        {"first match wins", "DcC", 1, 3, 0, 0, "c", 'c'},
        {"uppercase key never chooses lowercase", "Dc", 1, 2, 0, 0, "C Enter", 'D'},
        {"unmatched key is ignored", "DCFSO", 1, 5, 0, 0, "x 1 Enter", 'D'},
        {"escape", "DCFSO", 1, 5, 'F', 0, "Esc", -1},
        {"enter on initial", "DCFSO", 1, 5, 'S', 0, "Enter", 'S'},
        {"lowercase initial", "DCFSO", 1, 5, 's', 0, "Enter", 'S'},
        {"initial matching nothing", "DCFSO", 1, 5, 'Z', 0, "Enter", 'D'},
        {"up from first row wraps", "DCFSO", 1, 5, 'D', 0, "Up Enter", 'O'},
        {"down from last row wraps", "DCFSO", 1, 5, 'O', 0, "Down Enter", 'D'},
        {"left and right in one column", "DCFSO", 1, 5, 'F', 0, "Left Right Right Enter", 'F'},
        {"right from last column wraps", "ABCD", 2, 2, 'B', 0, "Right Enter", 'A'},
        {"left from first column wraps", "ABCD", 2, 2, 'C', 0, "Left Enter", 'D'},
        {"grid moves", "ABCDEF", 3, 2, 'A', 0, "Down Right Right Up Enter", 'C'},
        {"F1 chooses ';'", "DC;", 1, 3, 0, 0, "F1", ';'},
        {"Home chooses 'G'", "AGO", 1, 3, 0, 0, "Home", 'G'},
        {"End chooses 'O'", "AGO", 1, 3, 0, 0, "End", 'O'},
        {"extended key without a match", "AB", 1, 2, 0, 0, "F2 Enter", 'A'},
    };
    for (const auto& c : cases) {
        // choose leaves its window open, so without the reset the windows would pile up until the
        // eleventh ended the program.
        reset_program_state();
        console = &install_scripted_console();
        EXPECT_EQ(choose(c.letters, c.columns, c.rows, 3, c.initial, c.case_sensitive, c.keys), c.want)
            << c.name;
    }
}

TEST_F(MenuChoiceTest, HighlightSwapsAttributeHalvesAndFollowsTheArrows) {
    open_window(10, 5, 10, 4, 0x1F, 1, nullptr);
    window_cell(0, 1).attr = 0x8E;  // blink and intensity trade places too
    console->keys("Down Down Up");
    // The keys run out while the menu still waits, which leaves four frames: one before the first
    // key and one after each of the three.
    run([] { menu_choice("ABC", 0, 0, 1, 3, 4, 0, 0); });
    // Each wait shows the highlight on the entry reached so far.
    const auto attr = [&](size_t frame, int col, int row) {
        return console->frames[frame].at(10 + col, 5 + row).attr;
    };
    EXPECT_EQ(attr(0, 0, 0), 0xF1);
    EXPECT_EQ(attr(0, 3, 0), 0xF1);
    EXPECT_EQ(attr(0, 4, 0), 0x1F);  // only entry_width cells
    EXPECT_EQ(attr(1, 0, 0), 0x1F);
    EXPECT_EQ(attr(1, 0, 1), 0xE8);
    // The cell gets its own 8Eh back when the highlight moves on, not the window's 1Fh.
    EXPECT_EQ(attr(2, 0, 1), 0x8E);
    EXPECT_EQ(attr(2, 1, 2), 0xF1);
    EXPECT_EQ(attr(3, 1, 1), 0xF1);
    EXPECT_EQ(attr(3, 1, 2), 0x1F);
}

TEST_F(MenuChoiceTest, EnterLeavesTheHighlightAndAMatchLeavesItUnmoved) {
    open_window(10, 5, 10, 4, 0x1F, 1, nullptr);
    console->keys("Down Enter");
    int result = 0;
    run([&] { result = menu_choice("ABC", 0, 0, 1, 3, 2, 0, 0); });
    EXPECT_EQ(result, 'B');
    EXPECT_EQ(window_cell(0, 1).attr, 0xF1);
    EXPECT_EQ(window_cell(0, 0).attr, 0x1F);
    console->keys("C");
    // The typed C returns at once, so the highlight stays on A, where this second menu started.
    run([&] { result = menu_choice("ABC", 0, 0, 1, 3, 2, 'A', 0); });
    EXPECT_EQ(result, 'C');
    EXPECT_EQ(window_cell(0, 0).attr, 0xF1);
    EXPECT_EQ(window_cell(0, 2).attr, 0x1F);
}

TEST_F(MenuChoiceTest, GridOfAllCodesReturnsEachOrdinaryKeyButEnterAndEscapeOnlyByHighlight) {
    // Code 0 is an entry here, so the list is passed by data() and its length comes from the grid
    // size, not from a terminator.
    std::string codes(256, '\0');
    for (int s = 0; s < 256; ++s) codes[s] = static_cast<char>(s);
    open_window(10, 3, 18, 18, 0x1F, 1, nullptr);
    for (int k = 1; k < 256; ++k) {
        if (k == 13 || k == 27) continue;
        console->key(PcKey{static_cast<uint8_t>(k), 0});
        int result = -2;
        // The match must be case-sensitive: otherwise the key 'a' would find the earlier 'A' and
        // return 65 instead of 97.
        run([&] { result = menu_choice(codes.data(), 0, 0, 16, 16, 1, 0, 1); });
        ASSERT_EQ(result, k);
    }
    EXPECT_EQ(choose(codes, 16, 16, 1, 0, 1, "Enter"), 0);
    EXPECT_EQ(choose(codes, 16, 16, 1, 0, 1, "Right*13 Enter"), 13);
    // Down goes from code 0 to 16, and eleven Rights from there reach 27.
    EXPECT_EQ(choose(codes, 16, 16, 1, 0, 1, "Down Right*11 Enter"), 27);
    EXPECT_EQ(choose(codes, 16, 16, 1, 0, 1, "Esc"), -1);
}

// A left press on an entry chooses it, as moving there and Enter would; one outside
// the window is Escape. The frame, cells between entries and the other buttons
// choose nothing. The window's interior starts at screen (10, 5); the grid at (11, 6).
TEST_F(MenuChoiceTest, ClicksChooseEntriesAndOutsideIsEscape) {
    // With entries six cells wide, the grid covers screen columns 11 to 16. A click at (12, 8) is
    // in grid row 8 - 6 = 2, which holds F. A key after a click that chooses nothing shows that
    // the menu is still waiting.
    const ChoiceCase cases[] = {
        {"click on an entry", "DCFSO", 1, 5, 'D', 0, "Click:12,8", 'F'},
        {"last cell of an entry", "DCFSO", 1, 5, 'D', 0, "Click:16,10", 'O'},
        {"outside the window", "DCFSO", 1, 5, 'S', 0, "Click:0,0", -1},
        {"the frame chooses nothing", "DCFSO", 1, 5, 'D', 0, "Click:9,8 Click:12,4 S", 'S'},
        {"inside, left of the grid", "DCFSO", 1, 5, 'C', 0, "Click:10,8 Enter", 'C'},
        {"right button and release", "DCFSO", 1, 5, 'D', 0, "RClick:12,8 Release:12,8 Esc", -1},
        {"second column of a grid", "0A1B", 2, 2, '0', 0, "Click:15,7", 'B'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset_program_state();
        console = &install_scripted_console();
        // The four-letter grid has entries of width 3, so a click at (15, 7) falls in column (15 -
        // 11) / 3 = 1 of row 1, the fourth entry.
        const int width = std::string(c.letters).size() == 4 ? 3 : 6;
        EXPECT_EQ(choose(c.letters, c.columns, c.rows, width, c.initial, c.case_sensitive, c.keys), c.want);
    }
}

}  // namespace
