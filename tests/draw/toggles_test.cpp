#include "draw/toggles.hpp"

#include <cstring>
#include <string>
#include <vector>

#include "../support.hpp"
#include "ui/window.hpp"

namespace {

class TogglesTest : public MorvexTest {
protected:
    // The toggles window's interior row r (window at x 29, y 10, width 22) in a frame.
    static std::string toggles_row(const Frame& f, int r) { return f.row_text(10 + r).substr(29, 22); }
};

TEST_F(TogglesTest, WindowShowsTheFlags) {
    editor.erase_flag = 1;
    editor.paint_flag = PaintFlag::colours;
    console->keys("Esc");
    run([] { toggles_window(); });
    const Frame& f = console->frames.back();
    EXPECT_EQ(toggles_row(f, 1), "  Erase: <On >        ");
    EXPECT_EQ(toggles_row(f, 2), "  Draw : <Off>        ");
    EXPECT_EQ(toggles_row(f, 3), "  Paint: <Colours>    ");
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(TogglesTest, ChoicesSwitchTheFlagsAndTheHighlightStaysOnTheLastChoice) {
    editor.paint_flag = PaintFlag::colours;
    editor.symbol = '#';
    editor.colour = 0x1E;
    // P switches paint off at once; P again asks, and only C or S answers.
    console->keys("p p Esc x F9 s d e Esc");
    run([] { toggles_window(); });
    EXPECT_TRUE(console->queue.empty());
    EXPECT_EQ(editor.paint_flag, PaintFlag::symbols);
    EXPECT_EQ(editor.draw_flag, 1);
    EXPECT_EQ(editor.erase_flag, 1);
    EXPECT_EQ(editor.symbol, ' ');  // erase paints a grey space until it is switched off
    EXPECT_EQ(editor.colour, 0x07);
    const Frame& f = console->frames.back();
    EXPECT_EQ(toggles_row(f, 3), "  Paint: <Symbols>    ");
    // The highlight (swapped attribute halves) is on the Erase line, chosen last.
    EXPECT_EQ(f.at(29, 11).attr, 0x02);
    EXPECT_EQ(f.at(29, 12).attr, 0x20);

    console->keys("E Esc");
    run([] { toggles_window(); });
    EXPECT_EQ(editor.symbol, '#');
    EXPECT_EQ(editor.colour, 0x1E);
}

TEST_F(TogglesTest, FindAndReplaceWithPaintOffNeedsSymbolAndColourToMatch) {
    fixture_cell(0, 0) = Cell{'A', 0x07};
    fixture_cell(1, 0) = Cell{'A', 0x0F};
    fixture_cell(2, 0) = Cell{'B', 0x07};
    fixture_cell(3, 0) = Cell{'A', 0x07};
    // Find 'A' in 07h (Escape keeps the current colour), replace by 'B' in 1Fh.
    console->keys("A Esc B B 8 Esc");
    run([] { find_and_replace(); });
    EXPECT_TRUE(console->queue.empty());
    const Cell want[] = {{'B', 0x1F}, {'A', 0x0F}, {'B', 0x07}, {'B', 0x1F}};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(page_cell(x, 0).ch, want[x].ch) << x;
        EXPECT_EQ(page_cell(x, 0).attr, want[x].attr) << x;
    }
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(TogglesTest, FindAndReplaceKeepsLineCodesInStep) {
    editor.paint_flag = PaintFlag::symbols;
    fixture_cell(5, 5) = Cell{'x', 0x4E};
    fixture_cell(6, 5) = Cell{0xC4, 0x07};
    line_draw_map[406] = 3;  // a line drawn leftwards only
    console->keys("x");
    console->type("\xB3");
    run([] { find_and_replace(); });
    EXPECT_EQ(page_cell(5, 5).ch, 0xB3);
    EXPECT_EQ(page_cell(5, 5).attr, 0x4E);
    EXPECT_EQ(line_draw_map[405], 36);
    EXPECT_EQ(line_draw_map[406], 3);

    // Replacing a cell by itself changes neither the page nor its line codes.
    editor.paint_flag = PaintFlag::off;
    std::vector<Cell> before(editor.page_cells, editor.page_cells + 2000);
    console->type("\xC4");
    console->keys("Esc");
    console->type("\xC4");
    console->keys("Esc");
    run([] { find_and_replace(); });
    EXPECT_EQ(std::memcmp(before.data(), editor.page_cells, 4000), 0);
    EXPECT_EQ(line_draw_map[406], 3);
}

TEST_F(TogglesTest, FindAndReplaceColoursOnlyAsksForColours) {
    editor.paint_flag = PaintFlag::colours;
    fixture_cell(7, 7) = Cell{'k', 0x17};
    console->keys("B Esc C Esc");
    run([] { find_and_replace(); });
    EXPECT_EQ(page_cell(7, 7).ch, 'k');
    EXPECT_EQ(page_cell(7, 7).attr, 0x27);
    // While the replacement colour is asked: the first line is empty and the find
    // colour's digits stand on row 2 in the colour they name.
    ASSERT_GE(console->frames.size(), 3u);
    const Frame& f = console->frames[2];
    EXPECT_EQ(f.row_text(2).substr(1, 30), std::string(30, ' '));
    EXPECT_EQ(f.row_text(3).substr(1, 26), "  Enter colour to find: 17");
    EXPECT_EQ(f.at(25, 3).attr, 0x17);
    EXPECT_EQ(f.at(26, 3).attr, 0x17);
}

struct OptimizeCase {
    const char* keys;
    std::vector<Cell> cells;  // from column 10 of row 2
    std::vector<uint8_t> want;
};

TEST_F(TogglesTest, OptimizeGivesTheInvisibleHalfThePreviousCellsValue) {
    const OptimizeCase cases[] = {
        {"S",
         {{'X', 0x1E}, {' ', 0x70}, {' ', 0x71}, {' ', 0x72}, {0xDB, 0x4F}},
         {0x1E, 0x7E, 0x7E, 0x7E, 0x4F}},
        {"M", {{'X', 0x40}, {0xDB, 0x4F}, {0xDB, 0x1A}, {' ', 0x70}}, {0x40, 0x4F, 0x4A, 0x70}},
        {"n", {{'X', 0x1E}, {0, 0x70}, {0xFF, 0x70}}, {0x1E, 0x7E, 0x70}},
        {"B", {{'X', 0x1E}, {0xFF, 0x70}, {0, 0x70}}, {0x1E, 0x7E, 0x70}},
        {"A", {{'X', 0x2C}, {' ', 0x51}, {0xDB, 0x07}, {0xFF, 0x00}}, {0x2C, 0x5C, 0x57, 0x07}},
        {"Esc", {{'X', 0x1E}, {' ', 0x70}}, {0x1E, 0x70}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        for (size_t i = 0; i < c.cells.size(); ++i) fixture_cell(10 + static_cast<int>(i), 2) = c.cells[i];
        console->keys(c.keys);
        run([] { optimize_page(); });
        for (size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(page_cell(10 + static_cast<int>(i), 2).attr, c.want[i]) << c.keys << " cell " << i;
        EXPECT_EQ(window_stack.top, -1);
    }
}

TEST_F(TogglesTest, OptimizeLeavesCellZeroAndCarriesAcrossRowEnds) {
    fixture_cell(0) = Cell{' ', 0x70};
    fixture_cell(79, 2) = Cell{'X', 0x1E};
    fixture_cell(0, 3) = Cell{' ', 0x30};
    console->keys("A");
    run([] { optimize_page(); });
    EXPECT_EQ(page_cell(0).attr, 0x70);
    EXPECT_EQ(page_cell(1).attr, 0x00);  // a grey-on-black space takes cell 0's black foreground
    EXPECT_EQ(page_cell(0, 3).attr, 0x3E);
    EXPECT_EQ(page_cell(0).ch, ' ');
}

}  // namespace
