/*
 * Drives the menus with scripted keys and checks the windows, the page beneath them and the window
 * stack. The console captures a frame at each wait for a key, so frame numbers follow the script:
 * for "D P Esc Esc", frame 0 is the main menu, 1 the drawing menu, 2 both again after the plot and
 * 3 the main menu alone. Most tests call menu_system directly; those that depend on what a session
 * leaves to the editor go through the main loop.
 */
#include "app/menu_system.hpp"

#include <cstring>

#include "../files/file_test_support.hpp"
#include "app/main_loop.hpp"
#include "ui/window.hpp"

namespace {

class MenuSystemTest : public FileTest {
protected:
    // Runs the menus until they return or the keys run out; -1 when the keys ran out.
    int menus(const char* keys) {
        console->keys(keys);
        // menu_system gives 0 when the user leaves the menus and 1 after a confirmed quit, so -1
        // cannot be mistaken for either.
        int result = -1;
        run([&] { result = menu_system(); });
        return result;
    }
    // Screen rows [top, bottom] of a frame as text, between columns left and right.
    static std::vector<std::string> region(const Frame& f, int left, int top, int right, int bottom) {
        std::vector<std::string> rows;
        for (int r = top; r <= bottom; ++r) rows.push_back(f.row_text(r).substr(left, right - left + 1));
        return rows;
    }
    static bool has_text(const Frame& f, const std::string& text) {
        for (int r = 0; r < 25; ++r)
            if (f.row_text(r).find(text) != std::string::npos) return true;
        return false;
    }
    // The attribute of the first cell of a menu entry: highlighted entries have their
    // attribute halves swapped.
    static bool highlighted(const Frame& f, int x, int y, int entry, uint8_t attribute) {
        // For example 0x1E becomes 0xE1; the cast drops the bits that the left shift pushes past
        // the byte.
        const uint8_t swapped = static_cast<uint8_t>((attribute << 4) | (attribute >> 4));
        // x and y are the first column and row inside the frame. That row is blank, so entry 0
        // stands one row below it: row 9 for the main menu at y = 8.
        return f.at(x, y + 1 + entry).attr == swapped;
    }
};

TEST_F(MenuSystemTest, MainMenuAndEscape) {
    fixture_cell(30, 10) = Cell{'Z', 0x1E};
    Cell before[2000];
    // The marked cell lies under the menu, and the whole page is compared byte for byte once the
    // window is closed.
    std::memcpy(before, editor.page_cells, sizeof before);
    EXPECT_EQ(menus("Esc"), 0);
    const Frame& f = console->frames.at(0);
    const std::vector<std::string> want = {
        "\xCD\xCD\xCD User friendly menu system \xCD\xCD\xCD",
        "                                 ",
        "  D. Drawing tools               ",
        "  C. Colouring/attribute tools   ",
        "  F. Filing tools                ",
        "  S. Screen handling tools       ",
        "  O. Others                      ",
        "  ESC. Exit menu system          ",
        "                                 ",
    };
    auto shown = region(f, 23, 7, 55, 15);
    // Row 0 is the frame's top border and is left out here; its title is checked by itself below.
    for (size_t r = 1; r < want.size(); ++r) EXPECT_EQ(shown[r], want[r]) << r;
    EXPECT_EQ(shown[0].substr(3, 27), " User friendly menu system ");
    EXPECT_TRUE(highlighted(f, 23, 8, 0, ui_colour(UiSlot::main_menu)));
    EXPECT_EQ(window_stack.top, -1);
    EXPECT_EQ(std::memcmp(before, editor.page_cells, sizeof before), 0);
}

TEST_F(MenuSystemTest, EverySubmenuShowsItsWindow) {
    struct Case {
        const char* keys;
        const char* title;
        // The position and size describe the inside of the window. The frame lies one cell
        // outside: its corners are at (x - 1, y - 1) and (x + width, y + height). The slot is the
        // window's index in ui_colours.
        int x, y, width, height, slot;
        const char* rows[7];
    } cases[] = {
        {"d",
         " Drawing tools ",
         24,
         8,
         32,
         8,
         23,
         {"  P. Plot a point", "  B. Bits and bobs menu system", "  S. Symbol toolbox", "  C. Change symbol",
          "  T. Typing", "  ESC. Return to main menu", nullptr}},
        {"C",
         " Colouring/attribute tools ",
         25,
         9,
         30,
         6,
         24,
         {"  T. Toggles menu", "  C. Change colour", "  F. Flashing toggle", "  ESC. Return to main menu",
          nullptr}},
        {"f",
         " Filing tools ",
         25,
         9,
         30,
         7,
         25,
         {"  L. Load file", "  S. Save file", "  C. Change file format", "  E. Enter filename",
          "  ESC. Return to main menu", nullptr}},
        {"Down*3 Enter",
         " Screen handling tools ",
         25,
         8,
         30,
         8,
         26,
         {"  C. Clear", "  R. Restore", "  I. Info", "  S. Screen mode", "  P. Page",
          "  ESC. Return to main menu", nullptr}},
        {"o",
         " Others ",
         25,
         9,
         28,
         8,
         27,
         {" F1. Help", "  F. Find and replace", "  H. Header editor", "  Q. Quit program", "  O. Optimize",
          "  ESC. Return to main menu", nullptr}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        EXPECT_EQ(menus((std::string(c.keys) + " Esc Esc").c_str()), 0) << c.title;
        // The last wait is the main menu's, after the first Esc, so the submenu's is the one
        // before it, however many keys opened it.
        const Frame& f = console->frames.at(console->frames.size() - 2);  // the submenu's wait
        const std::string top = f.row_text(c.y - 1);
        // The title is centred over the inner width: 15 characters in 32 leave (32 - 15) / 2 = 8
        // columns before it.
        EXPECT_EQ(top.substr(c.x + (c.width - std::strlen(c.title)) / 2, std::strlen(c.title)), c.title);
        for (int r = 0; c.rows[r]; ++r) {
            std::string row = f.row_text(c.y + 1 + r).substr(c.x, c.width);
            // Compares the start of the row alone, since the rest of the window's width is
            // padding.
            EXPECT_EQ(row.substr(0, std::strlen(c.rows[r])), c.rows[r]) << c.title;
        }
        // The first entry is highlighted, the others are in the window's colour.
        EXPECT_TRUE(highlighted(f, c.x, c.y, 0, ui_colours[c.slot])) << c.title;
        EXPECT_EQ(f.at(c.x, c.y + 2).attr, ui_colours[c.slot]) << c.title;
        EXPECT_EQ(f.at(c.x - 1, c.y - 1).ch, 0xC9) << c.title;
        EXPECT_EQ(f.at(c.x + c.width, c.y + c.height).ch, 0xBC) << c.title;
        EXPECT_EQ(window_stack.top, -1);
    }
}

TEST_F(MenuSystemTest, MainMenuRemembersTheLastSubmenu) {
    EXPECT_EQ(menus("S Esc Esc"), 0);
    // Entry 3 is the screen handling menu, which the 'S' opened; the highlight stays there after
    // the submenu closes.
    EXPECT_TRUE(highlighted(console->frames.back(), 23, 8, 3, ui_colour(UiSlot::main_menu)));
    EXPECT_FALSE(highlighted(console->frames.back(), 23, 8, 0, ui_colour(UiSlot::main_menu)));
}

TEST_F(MenuSystemTest, PlotRunsOnTheBarePageAndTheMenusComeBack) {
    editor.symbol = 'Z';
    editor.colour = 0x4E;
    EXPECT_EQ(menus("D P Esc Esc"), 0);
    // The cursor cell lies under the drawing menu; the plot reached the page itself.
    EXPECT_EQ(page_cell(40, 12).ch, 'Z');
    EXPECT_EQ(page_cell(40, 12).attr, 0x4E);
    const auto& frames = console->frames;
    // Counted from the end, the waits are the main menu, the drawing menu after the plot and the
    // drawing menu before it.
    const Frame& before = frames.at(frames.size() - 3);
    const Frame& after = frames.at(frames.size() - 2);
    // Both windows are back exactly as they were, with P still highlighted.
    EXPECT_EQ(region(after, 22, 7, 56, 16), region(before, 22, 7, 56, 16));
    EXPECT_TRUE(highlighted(after, 24, 8, 0, ui_colour(UiSlot::drawing_menu)));
    EXPECT_EQ(after.at(24, 9).attr, before.at(24, 9).attr);
}

TEST_F(MenuSystemTest, ClosedRunsRedrawTheMenusOverTheChangedPage) {
    editor.symbol = 0xB0;
    editor.colour = 0x1E;
    // Screen handling, C: the third wait shows both windows again over the filled page.
    EXPECT_EQ(menus("S C Esc Esc"), 0);
    const auto& frames = console->frames;
    const Frame& before = frames.at(1);
    const Frame& after = frames.at(2);
    EXPECT_EQ(region(after, 22, 7, 56, 16), region(before, 22, 7, 56, 16));
    EXPECT_TRUE(highlighted(after, 25, 8, 0, ui_colour(UiSlot::screen_menu)));  // C
    // The top left cell lies outside both windows and so shows the filled page directly, while
    // (40, 12) is under them and has to be read from the page.
    EXPECT_EQ(after.at(0, 0).ch, 0xB0);
    EXPECT_EQ(page_cell(40, 12).ch, 0xB0);
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(MenuSystemTest, ClosedRunOfACommandWithItsOwnWindow) {
    // Info opens a window at the level of the main menu, and the menus still come back.
    EXPECT_EQ(menus("S I x Esc Esc"), 0);
    const auto& frames = console->frames;
    // The 'x' closes Info. Its frame must not show the main menu, which is taken down while the
    // command runs.
    EXPECT_TRUE(has_text(frames.at(2), "Current X cursor position: 40"));
    EXPECT_FALSE(has_text(frames.at(2), "User friendly menu system"));
    EXPECT_EQ(region(frames.at(3), 22, 7, 56, 16), region(frames.at(1), 22, 7, 56, 16));
    EXPECT_TRUE(highlighted(frames.at(3), 25, 8, 2, ui_colour(UiSlot::screen_menu)));
    EXPECT_EQ(window_stack.top, -1);
}

// The 'A' after "D c" is the new symbol. Picking it ends line drawing and resets the copy page to
// -1, but must not touch the half-block mode, on which the cursor's plot units depend.
TEST_F(MenuSystemTest, ChangeSymbolKeepsHalfBlockDrawing) {
    editor.half_block_mode = 2;
    editor.line_draw_mode = 3;
    editor.copy_page = 1;
    EXPECT_EQ(menus("D c A Esc Esc"), 0);
    EXPECT_EQ(editor.symbol, 'A');
    EXPECT_EQ(editor.line_draw_mode, 0);
    EXPECT_EQ(editor.copy_page, -1);
    EXPECT_EQ(editor.half_block_mode, 2);
}

// In VGA text modes the top attribute bit means either blinking or a bright background, so
// switching flashing off shows as bright backgrounds. The editor's setting and the console's must
// change together.
TEST_F(MenuSystemTest, FlashingEntryTogglesFlashing) {
    EXPECT_EQ(menus("C F x Esc Esc"), 0);
    EXPECT_EQ(editor.bright_backgrounds, 1);
    EXPECT_TRUE(console_state.bright_backgrounds);
}

// F1's scan code is 59, which is also the character code of the semicolon.
TEST_F(MenuSystemTest, HelpByF1OrSemicolon) {
    for (const char* keys : {"O F1 x Esc Esc", "o ; x Esc Esc"}) {
        reset_program_state();
        console = &install_scripted_console();
        EXPECT_EQ(menus(keys), 0) << keys;
        // The settings stand over both menus.
        const Frame& f = console->frames.at(2);
        EXPECT_TRUE(has_text(f, " MORVEX help ")) << keys;
        EXPECT_TRUE(has_text(f, "Press H for furthur help")) << keys;
        EXPECT_TRUE(has_text(console->frames.at(3), " Others ")) << keys;
    }
}

TEST_F(MenuSystemTest, HeaderEditorOverTheMenus) {
    for (int width : {80, 40}) {
        reset_program_state();
        console = &install_scripted_console();
        if (width == 40) {
            // The console's mode and the editor's own record of the mode and widths must agree, so
            // all of them are set together.
            console_set_text_mode(1);
            editor.text_mode = 1;
            editor.screen_width = 40;
            editor.plot_columns = 40;
        }
        fixture_cell(3, 3) = Cell{'K', 0x1E};
        EXPECT_EQ(menus("O H q Esc Esc"), 0) << width;
        const auto& frames = console->frames;
        // Frame 2 is the header editor's wait; the 'q' leaves it and frame 3 has the menus back.
        EXPECT_FALSE(has_text(frames.at(2), " Others ")) << width;  // the editor has the screen
        const Frame& back = frames.at(3);
        EXPECT_TRUE(has_text(back, "H. Header editor")) << width;
        // The redrawn menu text is in the window's colour again, not the editor's grey.
        EXPECT_EQ(back.at(27, 11).attr, ui_colour(UiSlot::others_menu)) << width;
        EXPECT_EQ(back.at(27, 11).ch, 'F') << width;
        // Whatever mode the header editor and the menus used, the one from before must be back: 3
        // for 80 columns, 1 for 40.
        EXPECT_EQ(console_state.text_mode, width == 80 ? 3 : 1) << width;
        EXPECT_EQ(page_cell(3, 3).ch, 'K') << width;
        EXPECT_EQ(window_stack.top, -1) << width;
    }
}

TEST_F(MenuSystemTest, QuitEntry) {
    EXPECT_EQ(menus("O Q n Esc Esc"), 0);
    EXPECT_TRUE(has_text(console->frames.at(2), "Are you sure you want to quit (Y/N) :"));
    EXPECT_TRUE(has_text(console->frames.at(3), " Others "));

    reset_program_state();
    console = &install_scripted_console();
    // No Esc follows the Y: the quit has to close both windows itself on its way out.
    EXPECT_EQ(menus("O Q Y"), 1);
    EXPECT_EQ(window_stack.top, -1);
    EXPECT_EQ(console_state.shown_page, 0);
}

TEST_F(MenuSystemTest, QuitFromTheMenusEndsTheMainLoop) {
    console->keys("Esc O Q y");
    bool going_on = true;
    // The first Esc opens the menus from the editor, and the quit must come back through the pass
    // as false.
    run([&] { going_on = main_loop_pass(); });
    EXPECT_FALSE(going_on);
}

TEST_F(MenuSystemTest, LoadFailureShowsTheErrorAndThenTheMenus) {
    page_record(0).file_name = "NOFILE.SCN";
    EXPECT_EQ(menus("F L x Esc Esc"), 0);
    bool error_shown = false;
    // Searches all frames, so the check does not depend on which wait shows the error box; the 'x'
    // closes it.
    for (const Frame& f : console->frames) error_shown |= has_text(f, "No such file or directory");
    EXPECT_TRUE(error_shown);
    const Frame& back = console->frames.at(console->frames.size() - 2);
    EXPECT_TRUE(has_text(back, " Filing tools "));
    EXPECT_TRUE(has_text(back, "User friendly menu system"));
    EXPECT_FALSE(has_text(back, "MORVEX error"));
}

TEST_F(MenuSystemTest, FortyColumnsAreSpreadWhileTheMenusAreOpen) {
    editor.symbol = 'W';
    console_set_text_mode(1);
    editor.text_mode = 1;
    editor.screen_width = 40;
    editor.plot_columns = 40;
    editor.cursor_x = 20;
    EXPECT_EQ(menus("D P Esc Esc"), 0);
    // The windows are laid out for 80 columns, so a 40-column screen is shown at double that width
    // until they close. The plot must still land at column 20 of the page's own layout.
    EXPECT_EQ(console->frames.at(1).columns, 80);
    EXPECT_EQ(console->frames.at(2).columns, 80);
    EXPECT_EQ(console_state.text_mode, 1);
    EXPECT_EQ(page_cell(20, 12).ch, 'W');
}

}  // namespace

// Several half-block choices in one menu session: each one starts from the plot units
// the one before left, so the cursor and the anchors stay on their cells.
TEST_F(MenuSystemTest, HalfBlockChoicesInOneSessionKeepTheCursorOnThePage) {
    // Choosing '|' doubles the columns, '~' doubles the rows and '\' goes back to whole cells. In
    // the first case x goes from 40 to 80 and the second '|' must leave it there. In the third,
    // '|' makes x 80, then '~' brings it back to 40 and doubles y from 12 to 24.
    struct Case {
        const char* keys;
        int x, y, columns, rows;
    } cases[] = {
        {"Esc D S | Esc D S | Esc Esc", 80, 12, 160, 25},
        {"2 Esc D S ~ Esc D S ~ Esc Esc", 40, 48, 80, 50},
        {"Esc D S | Esc D S ~ Esc Esc", 40, 24, 80, 50},
        {"Esc D S ~ Esc D S | Esc D S \\ Esc Esc", 40, 12, 80, 25},
    };
    for (const Case& c : cases) {
        MorvexTest::SetUp();  // a fresh editor in the same temporary directory
        // An area operation is armed with its second anchor on cell (40, 12), so the anchor has to
        // be converted along with the cursor at each change of mode.
        area_operation = AreaOperation{'b', 1, 2, 1, {}, {40, 12, ' ', 0x07}, 0};
        console->keys(c.keys);
        run_editor();
        EXPECT_EQ(editor.cursor_x, c.x) << c.keys;
        EXPECT_EQ(editor.cursor_y, c.y) << c.keys;
        EXPECT_EQ(editor.plot_columns, c.columns) << c.keys;
        EXPECT_EQ(editor.plot_rows, c.rows) << c.keys;
        // Turns the anchor's plot units back into a cell, which must be the same in each geometry:
        // with 160 columns, plot column 80 is cell column 40.
        const CellPosition anchor =
            cell_under(area_operation.second_anchor.x, area_operation.second_anchor.y);
        EXPECT_EQ(anchor.col, 40) << c.keys;
        EXPECT_EQ(anchor.row, 12) << c.keys;
    }
}

namespace {

// A half-block mode chosen in the menus, then text typed from them in the same
// session: the text goes where the cursor is, as it would after a key between them.
TEST_F(MenuSystemTest, TextTypedAfterAHalfBlockChoiceGoesToTheCursorsCell) {
    // The first session ends with '~', which puts the cursor at plot row 24. The second chooses
    // '\' and types without a main loop pass in between, so the row must already be back at 12
    // when the text is written.
    console->keys("Esc D S ~ Esc Esc Esc D S \\ Esc D T a b Enter Esc Esc");
    run_editor();
    EXPECT_EQ(fixture_page(0)[12 * 80 + 40].ch, 'a');
    EXPECT_EQ(fixture_page(0)[12 * 80 + 41].ch, 'b');
}

}  // namespace
