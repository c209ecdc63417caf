/*
 * Feeds scripted keys to the main loop and checks the cursor, the flags, the page and the captured
 * frames. Most tests set editor fields directly and then call run_editor, which gives true when
 * the script runs out and false after a confirmed quit. The RunProgramTest cases mostly go in
 * through run_program instead, and so take in the title window, the file names and the screen
 * given back at the end. Several tests run the editor more than once and rely on the state left by
 * the run before.
 */
#include "app/main_loop.hpp"

#include <cstring>

#include "../support.hpp"
#include "app/editor_commands.hpp"
#include "app/screen_commands.hpp"

namespace {

class MainLoopTest : public MorvexTest {};

// Positions are in plot units, which are cells in mode 0 and half cells along one axis in modes 1
// and 2.
struct MoveCase {
    const char* keys;
    int half_block_mode;
    int x, y;  // start
    int want_x, want_y;
};

// At an edge the cursor stays where it is, and a diagonal key that is blocked on one axis does not
// move on the other either. The digits jump as they lie on a keypad: 1 goes to the lower left
// corner, 9 to the upper right, while 5 and 0 leave the cursor alone.
TEST_F(MainLoopTest, CursorKeys) {
    const MoveCase cases[] = {
        {"Up", 0, 40, 12, 40, 11},
        {"Up", 0, 40, 0, 40, 0},
        {"Left", 0, 0, 5, 0, 5},
        {"Right", 0, 79, 5, 79, 5},
        {"Right", 0, 78, 5, 79, 5},
        {"Down", 0, 3, 24, 3, 24},
        {"PgDn", 0, 10, 10, 11, 11},
        {"PgDn", 0, 79, 10, 79, 10},  // both conditions must hold
        {"Home", 0, 10, 0, 10, 0},
        {"Home", 0, 10, 10, 9, 9},
        {"PgUp", 0, 10, 10, 11, 9},
        {"End", 0, 10, 10, 9, 11},
        {"End", 0, 0, 10, 0, 10},
        {"1", 0, 10, 10, 0, 24},
        {"2", 0, 10, 10, 10, 24},
        {"3", 0, 10, 10, 79, 24},
        {"4", 0, 10, 10, 0, 10},
        {"5", 0, 10, 10, 10, 10},
        {"6", 0, 10, 10, 79, 10},
        {"7", 0, 10, 10, 0, 0},
        {"8", 0, 10, 10, 10, 0},
        {"9", 0, 10, 10, 79, 0},
        {"0", 0, 10, 10, 10, 10},
        // Half-block geometry: plot units are half cells along one axis.
        {"Right*200", 2, 150, 5, 159, 5},
        {"3", 2, 10, 10, 159, 24},
        {"2", 1, 10, 10, 10, 49},
        {"Down*100", 1, 10, 10, 10, 49},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        // Both fields must agree here, since the loop takes a difference for a change of mode and
        // converts the cursor.
        editor.half_block_mode = editor.seen_half_block_mode = static_cast<uint8_t>(c.half_block_mode);
        // Mode 1 doubles the rows, so the last one is 49; mode 2 doubles the columns, so the last
        // one is 159. Right*200 from 150 reaches 159 after nine steps and spends the rest at the
        // edge.
        if (c.half_block_mode == 1) editor.plot_rows = 50;
        if (c.half_block_mode == 2) editor.plot_columns = 160;
        editor.cursor_x = static_cast<int16_t>(c.x);
        editor.cursor_y = static_cast<int16_t>(c.y);
        console->keys(c.keys);
        run_editor();
        EXPECT_EQ(editor.cursor_x, c.want_x) << c.keys << " from " << c.x << "," << c.y;
        EXPECT_EQ(editor.cursor_y, c.want_y) << c.keys << " from " << c.x << "," << c.y;
    }
}

TEST_F(MainLoopTest, DisplayCursorFollowsInCellUnits) {
    editor.half_block_mode = editor.seen_half_block_mode = 2;
    editor.plot_columns = 160;
    editor.cursor_x = 159;
    editor.cursor_y = 7;
    console->keys("k");
    run_editor();
    // Plot column 159 is the right half of cell 79. The row is not halved, as mode 2 splits
    // columns alone.
    EXPECT_EQ(console->frames.front().cursor_col, 79);
    EXPECT_EQ(console->frames.front().cursor_row, 7);
}

TEST_F(MainLoopTest, HexColourIgnoresOtherKeys) {
    console->keys("F3 g 1 Esc e");
    run_editor();
    EXPECT_EQ(editor.colour, 0x1E);
    // Extended keys are not digits, although F7's scan code is the letter 'A'.
    console->keys("F3 F7 2 F10 Up f");
    run_editor();
    EXPECT_EQ(editor.colour, 0x2F);
}

// The three runs build on each other: off to symbols, back to off, then off to colours. A key that
// is no answer leaves the question standing.
TEST_F(MainLoopTest, PaintFlagQuestion) {
    console->keys("F5 x s");
    run_editor();
    EXPECT_EQ(editor.paint_flag, PaintFlag::symbols);
    console->keys("F5");  // switches it off without reading a key
    run_editor();
    EXPECT_EQ(editor.paint_flag, PaintFlag::off);
    console->keys("F5 Del c");  // Delete's scan code is 'S' but it is no answer
    run_editor();
    EXPECT_EQ(editor.paint_flag, PaintFlag::colours);
}

TEST_F(MainLoopTest, DrawAndEraseFlags) {
    console->keys("F6");
    run_editor();
    EXPECT_EQ(editor.draw_flag, 1);
    console->keys("F6 F7");
    run_editor();
    EXPECT_EQ(editor.draw_flag, 0);
    EXPECT_EQ(editor.erase_flag, 1);
}

// One key settles the question: whatever is not y or Y counts as no, unlike the device-error
// question, which keeps asking.
TEST_F(MainLoopTest, ConfirmQuitAnswersYesOnlyToY) {
    struct Case {
        const char* keys;
        int answer;
    } cases[] = {{"y", 1}, {"Y", 1}, {"n", 0}, {"Esc", 0}, {"q", 0}, {"F1", 0}};
    for (const auto& c : cases) {
        console->keys(c.keys);
        EXPECT_EQ(confirm_quit(), c.answer) << c.keys;
    }
}

TEST_F(MainLoopTest, QuitAsksAndNoReturnsToTheEditor) {
    fixture_cell(30, 12) = Cell{'Z', 0x1E};
    console->keys("q n");
    EXPECT_TRUE(run_editor());
    // The question was shown, and the page is intact afterwards.
    const Frame& asked = console->frames[1];
    EXPECT_NE(asked.row_text(12).find("Are you sure you want to quit (Y/N) :"), std::string::npos);
    EXPECT_EQ(page_cell(30, 12).ch, 'Z');
    console->keys("Q y");
    EXPECT_FALSE(run_editor());
}

TEST_F(MainLoopTest, LeavingHalfBlockModeHalvesCursorAndAnchors) {
    editor.half_block_mode = 0;  // as if a command of this pass switched it off
    editor.seen_half_block_mode = 1;
    editor.plot_rows = 50;
    editor.cursor_y = 37;
    area_operation.second_anchor.y = 9;
    console->keys("k");
    run_editor();
    // The halving drops the remainder: 37 becomes 18, and the anchor's 9 becomes 4.
    EXPECT_EQ(editor.cursor_y, 18);
    EXPECT_EQ(area_operation.second_anchor.y, 4);
    EXPECT_EQ(editor.plot_rows, 25);
    EXPECT_EQ(editor.seen_half_block_mode, 0);
}

class RunProgramTest : public MainLoopTest {};

TEST_F(RunProgramTest, TitleWindowShowsWithoutFileNamesAndQuitRestoresTheScreen) {
    // The screen found at start comes back at quit.
    fixture_page(0)[0] = Cell{'$', 0x07};
    console_set_cursor(0, 5, 3);
    console->keys("Space q y");
    char prog[] = "morvex";
    char* argv[] = {prog};
    testing::internal::CaptureStdout();
    // Starts at a value other than the expected 0, so the check fails if run_program does not
    // return.
    int status = -1;
    run([&] { status = run_program(1, argv); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thank you for using MORVEX\n");
    EXPECT_EQ(status, 0);
    // The first frame is start-up's zero delay; the title window is the first wait for a key.
    const Frame& title = console->frames[1];
    // The title takes 11 of the 60 columns, and the odd blank goes to its right: 24 + 11 + 25.
    EXPECT_EQ(title.row_text(7).substr(10, 60), std::string(24, ' ') + "M O R V E X" + std::string(25, ' '));
    EXPECT_NE(title.row_text(11).find("Press F1 for help, ESC for menu"), std::string::npos);
    EXPECT_EQ(title.at(9, 5).ch, 0xC9);  // double-line frame corner
    EXPECT_EQ(title.at(10, 7).attr, 0x70);
    EXPECT_EQ(fixture_page(0)[0].ch, '$');
    EXPECT_EQ(console_state.cursor_col[0], 5);
    EXPECT_EQ(console_state.cursor_row[0], 3);
}

TEST_F(RunProgramTest, NoTitleWindowWithFileNames) {
    console->keys("Enter q y");  // Enter closes the error box of the missing file
    char prog[] = "morvex", name[] = "nothere.scn";
    char* argv[] = {prog, name};
    testing::internal::CaptureStdout();
    run([&] { run_program(2, argv); });
    testing::internal::GetCapturedStdout();
    for (const Frame& f : console->frames) EXPECT_EQ(f.row_text(7).find("M O R V E X"), std::string::npos);
    // The page keeps the name although the load failed.
    EXPECT_STREQ(page_record(0).file_name.c_str(), "nothere.scn");
}

TEST_F(RunProgramTest, NamesAfterTheFourthAreIgnored) {
    // Each missing file shows its error box; a fifth would take the 'q' as its key.
    console->keys("Enter Enter Enter Enter q y");
    char prog[] = "morvex", a[] = "nothere1.scn", b[] = "nothere2.scn", c[] = "nothere3.scn",
         d[] = "nothere4.scn", e[] = "nothere5.scn";
    char* argv[] = {prog, a, b, c, d, e};
    testing::internal::CaptureStdout();
    int status = -1;
    run([&] { status = run_program(6, argv); });
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Thank you for using MORVEX\n");
    EXPECT_EQ(status, 0);
    // The names go to pages 0 to 3 in order, so the last one accepted belongs to page 3; the
    // editor still ends up on page 0.
    EXPECT_STREQ(page_record(3).file_name.c_str(), "nothere4.scn");
    EXPECT_EQ(editor.current_page, 0);
}

}  // namespace

namespace {

TEST_F(RunProgramTest, RestoreBeforeAnyFillBringsBackABlankPage) {
    start_up(1);
    // This change must be gone after the restore, which has no earlier fill to go back to.
    fixture_cell(0) = Cell{'A', 0x1E};
    restore_page();
    EXPECT_EQ(page_cell(0).ch, 0x20);
    EXPECT_EQ(page_cell(0).attr, 0x07);
    EXPECT_EQ(page_cell(1999).attr, 0x07);
}

}  // namespace
