// Drawing through the editor's own keys: the main loop plots, moves and joins lines.
#include <string>
#include <vector>

#include "../support.hpp"
#include "app/main_loop.hpp"

namespace {

class DrawingKeysTest : public MorvexTest {
protected:
    // Editor state outlasts a call, so a second press in the same test carries on from the flags
    // and cursor position that the first one left.
    void press(const char* keys) {
        console->keys(keys);
        run_editor();
    }
    // The cells around the start position (40, 12), '#' and box glyphs readable.
    static std::vector<std::string> around_start() {
        std::vector<std::string> rows;
        // The start cell is the third character of the third row. Corners come out as '+' like any
        // other glyph, so a test that cares which corner it is must check the code itself.
        for (int y = 10; y <= 14; ++y) {
            std::string row;
            for (int x = 38; x <= 43; ++x) {
                const uint8_t ch = page_cell(x, y).ch;
                row += ch == '#' ? '#' : ch == 0xC4 ? '-' : ch == 0xB3 ? '|' : ch == 0x20 ? '.' : '+';
            }
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(DrawingKeysTest, SpacePlotsTheSymbolInTheColour) {
    editor.symbol = '#';
    editor.colour = 0x1E;
    press("Right Space");
    EXPECT_EQ(page_cell(41, 12).ch, '#');
    EXPECT_EQ(page_cell(41, 12).attr, 0x1E);
    EXPECT_EQ(page_cell(40, 12).ch, ' ');
    EXPECT_EQ(console->last_frame().at(41, 12).ch, '#') << "the plot is on the screen at the next wait";
}

TEST_F(DrawingKeysTest, DrawFlagLeavesATrail) {
    editor.symbol = '#';
    // The cell where the flag goes on stays blank; the trail begins with the first cell moved to,
    // 41, and runs to 43 before it turns down.
    press("F6 Right*3 Down*2 F6 Left");  // the trail stops with the second F6
    EXPECT_EQ(around_start(), (std::vector<std::string>{
                                  "......",
                                  "......",
                                  "...###",
                                  ".....#",
                                  ".....#",
                              }));
}

TEST_F(DrawingKeysTest, HexColourTakesTwoDigitsAndIgnoresOtherKeys) {
    press("F3 1 g Esc e Space");
    EXPECT_EQ(editor.colour, 0x1E);
    EXPECT_EQ(page_cell(40, 12).attr, 0x1E);
}

TEST_F(DrawingKeysTest, EnterPlotsWhenNoAreaOperationIsArmed) {
    editor.symbol = '#';
    press("Enter");
    EXPECT_EQ(page_cell(40, 12).ch, '#');
}

TEST_F(DrawingKeysTest, DiagonalKeysDrawACornerInLineDrawing) {
    // The line runs along the start row first and turns in the column it moves to. PgDn goes from
    // (40, 12) to (41, 13): a dash at 40, the corner 0xBF at (41, 12), then the upright below it.
    struct Case {
        const char* keys;
        std::vector<std::string> expect;
        int corner_x;
        uint8_t corner;
    } cases[] = {
        {"F6 PgDn", {"......", "......", "..-+..", "...|..", "......"}, 41, 0xBF},
        {"F6 Home", {"......", ".|....", ".+-...", "......", "......"}, 39, 0xC0},
        {"F6 PgUp", {"......", "...|..", "..-+..", "......", "......"}, 41, 0xD9},
        {"F6 End", {"......", "......", ".+-...", ".|....", "......"}, 39, 0xDA},
    };
    for (const auto& c : cases) {
        // The page must be blank again, or the lines of the case before would show up in the
        // picture.
        reset_program_state();
        console = &install_scripted_console();
        editor.line_draw_mode = 1;
        press(c.keys);
        EXPECT_EQ(around_start(), c.expect) << c.keys;
        EXPECT_EQ(page_cell(c.corner_x, 12).ch, c.corner) << c.keys;
    }
}

// The step from (40, 12) to (41, 13) marks its end cell alone, with no corner cell between.
TEST_F(DrawingKeysTest, DiagonalKeysOutsideLineDrawingPlotOnlyTheEnd) {
    editor.symbol = '#';
    press("F6 PgDn");
    EXPECT_EQ(around_start(), (std::vector<std::string>{
                                  "......",
                                  "......",
                                  "......",
                                  "...#..",
                                  "......",
                              }));
}

TEST_F(DrawingKeysTest, EraseKeySwapsInASpaceAndBack) {
    editor.symbol = '#';
    editor.colour = 0x1E;
    // A filled cell under the cursor, so that the blank found afterwards must come from the plot.
    fixture_cell(40, 12) = Cell{'x', 0x4F};
    press("F7 Space");
    EXPECT_EQ(editor.erase_flag, 1);
    EXPECT_EQ(page_cell(40, 12).ch, ' ');
    // Erasing plots with attribute 0x07, not with the chosen colour 0x1E, which has to survive for
    // the second half of the test.
    EXPECT_EQ(page_cell(40, 12).attr, 0x07);
    press("F7 Right Space");
    EXPECT_EQ(editor.erase_flag, 0);
    EXPECT_EQ(page_cell(41, 12).ch, '#');
    EXPECT_EQ(page_cell(41, 12).attr, 0x1E);
}

}  // namespace
