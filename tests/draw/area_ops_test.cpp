#include "draw/area_ops.hpp"

#include <functional>
#include <string>
#include <vector>

#include "../files/file_test_support.hpp"
#include "app/main_loop.hpp"
#include "console/cp437.hpp"

namespace {

// Area operations run in a temporary directory: write and read touch files.
class AreaOpsTest : public FileTest {
protected:
    // The cells of the last frame that show the 'X' marker (character and attribute).
    std::vector<std::pair<int, int>> markers() const {
        std::vector<std::pair<int, int>> found;
        const Frame& f = console->last_frame();
        for (int row = 0; row < 25; ++row)
            for (int col = 0; col < 80; ++col)
                if (f.at(col, row).ch == 'X' && f.at(col, row).attr == 0x07) found.emplace_back(col, row);
        return found;
    }
    // Arms an operation as the menu would.
    static void arm(char kind, int steps) {
        area_operation.kind = kind;
        area_operation.steps_left = static_cast<int8_t>(steps);
        area_operation.initial_steps = static_cast<uint8_t>(steps);
        area_operation.anchor_count = 0;
    }
    static void press_at(int x, int y) {
        editor.cursor_x = static_cast<int16_t>(x);
        editor.cursor_y = static_cast<int16_t>(y);
        advance_area_operation();
    }
    using Marks = std::vector<std::pair<int, int>>;
};

TEST_F(AreaOpsTest, TwoStepOperationMarksItsFirstPointUntilTheLastPress) {
    editor.symbol = '#';
    fixture_cell(43, 12) = Cell{'q', 0x1E};
    console->keys("b B Right*3 b");
    run_editor();
    EXPECT_EQ(area_operation.kind, 'b');
    EXPECT_EQ(markers(), (Marks{{43, 12}}));
    // The marker is drawn only while waiting; the page keeps the cell it covers.
    EXPECT_EQ(page_cell(43, 12).ch, 'q');
    EXPECT_EQ(page_cell(43, 12).attr, 0x1E);

    console->keys("Right*2 Down*2");
    run_editor();
    EXPECT_EQ(markers(), (Marks{{43, 12}}));

    console->keys("Enter");  // Enter advances like 'b' and does not plot here
    run_editor();
    EXPECT_TRUE(markers().empty());
    EXPECT_EQ(area_operation.steps_left, 0);
    EXPECT_EQ(page_rows_text(12, 14, 43, 45, true), (std::vector<std::string>{"###", "#.#", "###"}));
}

TEST_F(AreaOpsTest, MoveMarksTheSourceTopLeftThenBothCornersThenCopies) {
    fixture_cell(40, 12) = Cell{'a', 0x07};
    fixture_cell(41, 12) = Cell{'b', 0x07};
    fixture_cell(40, 13) = Cell{'c', 0x07};
    fixture_cell(41, 13) = Cell{'d', 0x1F};
    console->keys("b M b");
    run_editor();
    EXPECT_EQ(markers(), (Marks{{40, 12}}));
    console->keys("Right Down b");
    run_editor();
    EXPECT_EQ(markers(), (Marks{{40, 12}, {41, 13}}));
    console->keys("Right*5 b");
    run_editor();
    EXPECT_TRUE(markers().empty());
    EXPECT_EQ(page_rows_text(13, 14, 46, 47), (std::vector<std::string>{"ab", "cd"}));
    EXPECT_EQ(page_cell(47, 14).attr, 0x1F);
    EXPECT_EQ(page_rows_text(12, 13, 40, 41), (std::vector<std::string>{"ab", "cd"}));
}

// Each operation runs at its last press: the cursor and the anchors as its points.
struct OperationCase {
    char kind;
    std::vector<std::pair<int, int>> presses;  // cursor at each press
    std::function<void()> setup;
    std::function<void()> check;
};

TEST_F(AreaOpsTest, EachOperationRunsAtItsLastPressWithItsPoints) {
    using Rows = std::vector<std::string>;
    const OperationCase cases[] = {
        {'l', {{2, 2}, {6, 2}}, [] {}, [] { EXPECT_EQ(page_rows_text(2, 2, 1, 7, true), Rows{".#####."}); }},
        {'f',
         {{4, 3}, {2, 2}},
         [] {},
         [] {
             EXPECT_EQ(page_rows_text(1, 4, 1, 5, true), (Rows{".....", ".###.", ".###.", "....."}));
         }},
        {'b',
         {{2, 2}, {5, 4}},
         [] {},
         [] {
             EXPECT_EQ(page_rows_text(2, 4, 2, 5, true), (Rows{"####", "#..#", "####"}));
         }},
        // Ellipses: centre first, then a corner of the surrounding box.
        {'e',
         {{10, 10}, {13, 12}},
         [] {},
         [] {
             EXPECT_EQ(page_rows_text(7, 13, 6, 14, true),
                       (Rows{".........", "...###...", "..#...#..", ".#.....#.", "..#...#..", "...###...",
                             "........."}));
         }},
        {'g',
         {{10, 10}, {7, 8}},
         [] {},
         [] {
             EXPECT_EQ(page_rows_text(10, 10, 6, 14, true), Rows{".#######."});
             EXPECT_EQ(page_cell(10, 8).ch, '#');
             EXPECT_EQ(page_cell(10, 7).ch, ' ');
         }},
        {'j',
         {{1, 1}},
         [] {
             for (int y = 0; y < 25; ++y) fixture_cell(5, y).ch = 'o';
         },
         [] {
             EXPECT_EQ(page_rows_text(0, 0, 0, 7, true), Rows{"#####o.."});
             EXPECT_EQ(page_rows_text(24, 24, 0, 7, true), Rows{"#####o.."});
         }},
        {'m',
         {{1, 1}, {2, 1}, {10, 5}},
         [] {
             fixture_cell(1, 1).ch = 'x';
             fixture_cell(2, 1).ch = 'y';
         },
         [] { EXPECT_EQ(page_rows_text(5, 5, 9, 12, true), Rows{".xy."}); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("kind ") + c.kind);
        reset_program_state();
        console = &install_scripted_console();
        editor.symbol = '#';
        c.setup();
        arm(c.kind, static_cast<int>(c.presses.size()));
        for (size_t i = 0; i + 1 < c.presses.size(); ++i) press_at(c.presses[i].first, c.presses[i].second);
        EXPECT_EQ(area_operation.anchor_count, static_cast<int>(c.presses.size()) - 1);
        for (const auto& row : page_rows_text(0, 24, 0, 79)) EXPECT_EQ(row.find('#'), std::string::npos);
        press_at(c.presses.back().first, c.presses.back().second);
        EXPECT_EQ(area_operation.steps_left, 0);
        EXPECT_EQ(area_operation.anchor_count, 0);
        c.check();
    }
}

TEST_F(AreaOpsTest, AnchorsCaptureTheCellUnderThemInHalfBlockModes) {
    struct Case {
        int mode, x, y, col, row;
    } cases[] = {{2, 7, 4, 3, 4}, {1, 7, 7, 7, 3}, {0, 7, 7, 7, 7}};
    for (auto c : cases) {
        reset_program_state();
        editor.half_block_mode = editor.seen_half_block_mode = static_cast<uint8_t>(c.mode);
        fixture_cell(c.col, c.row) = Cell{0xDF, 0x4E};
        arm('b', 2);
        press_at(c.x, c.y);
        EXPECT_EQ(area_operation.second_anchor.x, c.x) << "mode " << c.mode;
        EXPECT_EQ(area_operation.second_anchor.under_char, 0xDF) << "mode " << c.mode;
        EXPECT_EQ(area_operation.second_anchor.under_attr, 0x4E) << "mode " << c.mode;
    }
}

TEST_F(AreaOpsTest, InstructionRouteShowsHowToAndWaitsForAKey) {
    console->keys("m x");
    run([] { bits_and_bobs_menu(1); });
    EXPECT_EQ(area_operation.kind, 'm');
    EXPECT_EQ(area_operation.steps_left, 3);
    EXPECT_EQ(area_operation.initial_steps, 3);
    // The wait for 'x' shows the lines under the menu, from interior row 12.
    const Frame& f = console->frames.back();
    EXPECT_EQ(f.row_text(14).substr(5, 18), "  To move an area:");
    EXPECT_EQ(f.row_text(20).substr(5, 25), "    6.Press 'b' yet again");
    EXPECT_TRUE(console->queue.empty());
}

TEST_F(AreaOpsTest, EscapeArmsNothingAndKeepsAnOperationInProgress) {
    console->keys("Esc");
    run([] { bits_and_bobs_menu(1); });  // no key wait after Escape
    EXPECT_EQ(area_operation.steps_left, 0);

    arm('m', 3);
    press_at(5, 5);
    console->keys("Esc x");
    run([] { bits_and_bobs_menu(1); });
    EXPECT_EQ(area_operation.kind, 'm');
    EXPECT_EQ(area_operation.steps_left, 2);
    EXPECT_EQ(area_operation.anchor_count, 0);  // markers hidden until the next anchor
    EXPECT_EQ(console->queue.size(), 1u);
}

TEST_F(AreaOpsTest, WriteAndReadAskTheirQuestionsByBothRoutes) {
    // The format question takes only 1, 2 or 3; Escape in the file dialog still arms.
    for (int route = 0; route < 2; ++route) {
        SCOPED_TRACE(route);
        area_operation = AreaOperation{};
        console->keys(route ? "w Esc Esc q F1 3 k" : "W Esc Esc q F1 3");
        run([route] { bits_and_bobs_menu(route); });
        EXPECT_EQ(area_operation.kind, 'w');
        EXPECT_EQ(area_operation.steps_left, 2);
        EXPECT_EQ(area_operation.area_format, '3');
        EXPECT_STREQ(editor.aux_file_name.c_str(), "MORVEX.BIT");
        EXPECT_TRUE(console->queue.empty());

        console->keys(route ? "R Esc k" : "R Esc");
        run([route] { bits_and_bobs_menu(route); });
        EXPECT_EQ(area_operation.kind, 'r');
        EXPECT_EQ(area_operation.steps_left, 1);
        EXPECT_TRUE(console->queue.empty());
    }
}

TEST_F(AreaOpsTest, FloodAndReadNeverShowAMarker) {
    editor.symbol = '#';
    console->keys("b J");
    run_editor();
    EXPECT_EQ(area_operation.steps_left, 1);
    EXPECT_TRUE(markers().empty());
    console->keys("b");
    run_editor();
    EXPECT_EQ(area_operation.steps_left, 0);
    EXPECT_EQ(page_cell(0, 0).ch, '#');
    EXPECT_TRUE(markers().empty());
}

}  // namespace

// The cells of rows [top, bottom] and columns [left, right] as the terminal shows them.
std::vector<std::string> page_picture(int top, int bottom, int left, int right) {
    std::vector<std::string> rows;
    for (int y = top; y <= bottom; ++y) {
        std::string row;
        for (int x = left; x <= right; ++x) {
            const char32_t c = cp437_to_unicode(page_cell(x, y).ch);
            if (c < 0x80) {
                row += static_cast<char>(c);
            } else {  // every box glyph lies below U+10000
                row += static_cast<char>(0xE0 | (c >> 12));
                row += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                row += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        rows.push_back(row);
    }
    return rows;
}

// The step from the cursor to a line's first point is two columns and a row: it is no
// step to a neighbour, so the first cell joins only the line's own next point.
TEST_F(AreaOpsTest, ABoxLineStartsWithoutAStubTowardTheCursor) {
    struct Case {
        int x1, y1, x2, y2;
        std::vector<std::string> picture;  // columns 50-52 of rows 15 and 16
    } cases[] = {
        {50, 15, 52, 16, {"──┐", "  │"}},
        {52, 15, 50, 16, {"┌──", "│  "}},
        {50, 16, 52, 15, {"  │", "──┘"}},
        {52, 16, 50, 15, {"│  ", "└──"}},
    };
    for (const Case& c : cases) {
        MorvexTest::SetUp();  // a fresh editor in the same temporary directory
        editor.line_draw_mode = 1;
        editor.cursor_x = static_cast<int16_t>(c.x1);
        editor.cursor_y = static_cast<int16_t>(c.y1);
        std::string keys = "b L b";
        keys += c.x2 > c.x1 ? " Right*2" : " Left*2";
        keys += c.y2 > c.y1 ? " Down b" : " Up b";
        console->keys(keys);
        run_editor();
        EXPECT_EQ(page_picture(15, 16, 50, 52), c.picture) << keys;
    }
}
