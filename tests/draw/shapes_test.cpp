/*
 * Runs the drawing primitives on the shared page and compares the cells they leave with small text
 * pictures, sets of coordinates or plot counts. Everything works on global state: editor fields
 * choose symbol, colour and mode, the primitives change the page, and fixture helpers read it
 * back. The base fixture makes '#' the symbol so that plotted cells stand out. A test that needs a
 * clean page between drawings resets the program state and must then set its editor fields again.
 */
#include "draw/shapes.hpp"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../support.hpp"
#include "model/plot.hpp"

namespace {

using Picture = std::vector<std::string>;
using Positions = std::set<std::pair<int, int>>;

class ShapesTest : public MorvexTest {
protected:
    void SetUp() override {
        MorvexTest::SetUp();
        editor.symbol = '#';
    }
    // Cells holding '#' as '#', everything else as '.'.
    static Picture picture(int x0, int y0, int x1, int y1) {
        Picture rows;
        for (int y = y0; y <= y1; ++y) {
            std::string row;
            for (int x = x0; x <= x1; ++x) row += page_cell(x, y).ch == '#' ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    // Box glyphs drawn as - | and the corners r 7 L J, anything else as '.'.
    static Picture line_picture(int x0, int y0, int x1, int y1) {
        Picture rows;
        for (int y = y0; y <= y1; ++y) {
            std::string row;
            for (int x = x0; x <= x1; ++x) {
                switch (page_cell(x, y).ch) {
                    case 0xC4: row += '-'; break;
                    case 0xB3: row += '|'; break;
                    case 0xDA: row += 'r'; break;
                    case 0xBF: row += '7'; break;
                    case 0xC0: row += 'L'; break;
                    case 0xD9: row += 'J'; break;
                    default: row += '.'; break;
                }
            }
            rows.push_back(row);
        }
        return rows;
    }
    // Scans all 80 by 25 cells, so a stray '#' anywhere fails a comparison, which a picture() of
    // one area would miss. A set cannot show plotting order or repeated plots.
    static Positions plotted() {
        Positions positions;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x)
                if (page_cell(x, y).ch == '#') positions.insert({x, y});
        return positions;
    }
    static void write_text(int x, int y, const std::string& text) {
        for (char c : text) fixture_cell(x++, y).ch = static_cast<uint8_t>(c);
    }
};

TEST_F(ShapesTest, SteepLineStepsEvenly) {
    draw_line(0, 0, 3, 10);
    // Each row gets one cell, at y * 3 / 10 rounded to the nearest column: row 4 gives 1.2, so
    // column 1, and row 6 gives 1.8, so column 2. The tie in row 5, 1.5, goes down to 1.
    const Picture steep = {"#...", "#...", ".#..", ".#..", ".#..", ".#..",
                           "..#.", "..#.", "..#.", "...#", "...#"};
    EXPECT_EQ(picture(0, 0, 3, 10), steep);

    reset_program_state();
    editor.symbol = '#';
    draw_line(0, 0, 10, 3);
    Picture flat(4, std::string(11, '.'));
    for (int y = 0; y <= 10; ++y)
        for (int x = 0; x <= 3; ++x) flat[x][y] = steep[y][x];
    EXPECT_EQ(picture(0, 0, 10, 3), flat) << "the mirror image of the steep line";
}

TEST_F(ShapesTest, LineToItselfPlotsOnePointAfterRecordingIt) {
    draw_line(7, 4, 7, 4);
    EXPECT_EQ(plotted(), (Positions{{7, 4}}));
    EXPECT_EQ(editor.last_x, 7);
    EXPECT_EQ(editor.last_y, 4);
}

TEST_F(ShapesTest, LineDrawingMakesJoinedStaircases) {
    editor.line_draw_mode = 1;
    // A diagonal step would leave cells touching only at their corners, so it becomes two strokes.
    // The path here is (0,0), (0,1), (1,1), (1,2), (2,2), with L and 7 at the turns.
    draw_line(0, 0, 2, 2);
    EXPECT_EQ(line_picture(0, 0, 2, 2), (Picture{"|..", "L7.", ".L-"}));

    reset_program_state();
    editor.line_draw_mode = 1;
    draw_line(0, 0, 2, 1);
    EXPECT_EQ(line_picture(0, 0, 2, 1), (Picture{"--7", "..|"}));
}

TEST_F(ShapesTest, BoxInLineDrawingClosesWithFourCorners) {
    editor.line_draw_mode = 1;
    draw_box(0, 0, 3, 2);
    EXPECT_EQ(line_picture(0, 0, 3, 2), (Picture{"r--7", "|..|", "L--J"}));
}

TEST_F(ShapesTest, FilledRectangleIsTheSameFromEitherCorner) {
    const Picture expect = {"......", ".####.", ".####.", ".####.", "......"};
    fill_rectangle(1, 1, 4, 3);
    EXPECT_EQ(picture(0, 0, 5, 4), expect);
    reset_program_state();
    editor.symbol = '#';
    fill_rectangle(4, 3, 1, 1);
    EXPECT_EQ(picture(0, 0, 5, 4), expect);
}

TEST_F(ShapesTest, EllipseOutline) {
    // Half-axes of 5 around (20, 10) give the box (15, 5) to (25, 15), which the picture covers
    // exactly. Its rows hold 3 + 4 + 7 * 2 + 4 + 3 = 28 points.
    draw_ellipse(20, 10, 5, 5);
    EXPECT_EQ(picture(15, 5, 25, 15), (Picture{
                                          "....###....",
                                          "..##...##..",
                                          ".#.......#.",
                                          ".#.......#.",
                                          "#.........#",
                                          "#.........#",
                                          "#.........#",
                                          ".#.......#.",
                                          ".#.......#.",
                                          "..##...##..",
                                          "....###....",
                                      }));
    EXPECT_EQ(plotted().size(), 28u);  // nothing outside the box
}

TEST_F(ShapesTest, FilledEllipse) {
    fill_ellipse(10, 5, 7, 3);
    EXPECT_EQ(picture(2, 1, 18, 9), (Picture{
                                        ".................",
                                        ".....#######.....",
                                        "...###########...",
                                        "..#############..",
                                        ".###############.",
                                        "..#############..",
                                        "...###########...",
                                        ".....#######.....",
                                        ".................",
                                    }));
}

TEST_F(ShapesTest, FlatAndThinEllipses) {
    struct Case {
        const char* name;
        bool filled;
        int a, b;
        Positions expect;
    };
    Positions row;
    for (int x = 16; x <= 24; ++x) row.insert({x, 10});
    // Zero half-axes do not all behave alike. With a = 0 the outline is just its two tips, rows 10
    // - 3 and 10 + 3, and the filled form just the centre. With b = 0 and a = 4 both forms give
    // columns 16 to 24, but the outline with a = 1 leaves the centre alone.
    const Case cases[] = {
        {"outline, a = 0", false, 0, 3, {{20, 7}, {20, 13}}},
        {"filled, a = 0", true, 0, 3, {{20, 10}}},
        {"filled, b = 0", true, 4, 0, row},
        {"outline, b = 0", false, 4, 0, row},
        {"outline, a = 1, b = 0", false, 1, 0, {{20, 10}}},
    };
    for (const auto& c : cases) {
        reset_program_state();
        editor.symbol = '#';
        if (c.filled)
            fill_ellipse(20, 10, static_cast<int16_t>(c.a), static_cast<int16_t>(c.b));
        else
            draw_ellipse(20, 10, static_cast<int16_t>(c.a), static_cast<int16_t>(c.b));
        EXPECT_EQ(plotted(), c.expect) << c.name;
    }
}

TEST_F(ShapesTest, WildCornersStayOnThePage) {
    fill_rectangle(-32768, -32768, 32767, 32767);
    EXPECT_EQ(plotted().size(), 2000u);
    reset_program_state();
    editor.symbol = '#';
    // The distance is 65535 columns, which a signed 16-bit difference would turn into -1.
    draw_line(-32768, 3, 32767, 3);
    EXPECT_EQ(plotted().size(), 80u);
    reset_program_state();
    editor.symbol = '#';
    // Only the right side, x = 2, and the bottom, y = 2, cross the page. The sides at -5 are
    // dropped, not moved to the page's edge.
    draw_box(-5, -5, 2, 2);
    EXPECT_EQ(plotted(), (Positions{{2, 0}, {2, 1}, {2, 2}, {0, 2}, {1, 2}}));
    // Far-off ellipses: the decision values and the mirrored points must not wrap onto the page.
    reset_program_state();
    editor.symbol = '#';
    // The right tip is at -32768 + 32767 = -1, one column off the page. The left tip is at -65535,
    // which cut to 16 bits would become column 1 and show.
    draw_ellipse(-32768, 10, 32767, 5);
    fill_ellipse(-32768, 10, 32767, 5);
    plot_mirrored(-32768, -32768, 32767, 32767);
    draw_span(32760, 32767, 0);
    EXPECT_TRUE(plotted().empty());
    flood_fill(-1, 0);
    flood_fill(0, 25);
    EXPECT_TRUE(plotted().empty());
}

class MoveAreaTest : public ShapesTest {
protected:
    // Tests also call this by hand between cases, and their expected pictures rely on getting back
    // a blank page with just these six letters.
    void SetUp() override {
        ShapesTest::SetUp();
        write_text(1, 1, "abc");
        write_text(1, 2, "def");
    }
    static Picture text() { return page_rows_text(0, 4, 0, 5, true); }
};

TEST_F(MoveAreaTest, OverlappingMovesCopyTheSourceAsItWas) {
    // The source stays (1,1) to (3,2). Going right, a plain left-to-right copy would reread the
    // 'a' it had just written and give "aaaa" instead of "aabc"; going down from the top row, it
    // would write "abc" twice and lose "def".
    struct Case {
        const char* name;
        int tx, ty;
        Picture expect;
    } cases[] = {
        {"right", 2, 1, {"......", ".aabc.", ".ddef.", "......", "......"}},
        {"left", 0, 1, {"......", "abcc..", "deff..", "......", "......"}},
        {"down", 1, 2, {"......", ".abc..", ".abc..", ".def..", "......"}},
        {"up", 1, 0, {".abc..", ".def..", ".def..", "......", "......"}},
    };
    for (const auto& c : cases) {
        SetUp();
        move_area(1, 1, 3, 2, static_cast<int16_t>(c.tx), static_cast<int16_t>(c.ty));
        EXPECT_EQ(text(), c.expect) << c.name;
    }
}

TEST_F(MoveAreaTest, SecondCornerAboveOrLeftCopiesNothing) {
    // Unlike fill_rectangle, move_area does not sort its corners. The first call is reversed on
    // both axes, the second in y only, and that alone must be enough to copy nothing.
    move_area(3, 2, 1, 1, 0, 0);
    move_area(1, 2, 3, 1, 0, 0);
    EXPECT_EQ(text(), (Picture{"......", ".abc..", ".def..", "......", "......"}));
}

TEST_F(MoveAreaTest, MovesAreClippedAtTheRightAndBottomWithoutWrapping) {
    fixture_cell(1, 1).attr = 0x4E;
    // Only 'a' and 'b' fit, in columns 78 and 79. 'c' would have index 80 * 24 + 80 = 2000, one
    // past the last cell, and "def" would fall in row 25.
    move_area(1, 1, 3, 2, 78, 24);
    EXPECT_EQ(page_cell(78, 24).ch, 'a');
    EXPECT_EQ(page_cell(78, 24).attr, 0x4E);
    EXPECT_EQ(page_cell(79, 24).ch, 'b');
    EXPECT_EQ(text(), (Picture{"......", ".abc..", ".def..", "......", "......"}));
    EXPECT_EQ(page_rows_text(23, 24, 76, 79, true), (Picture{"....", "..ab"}));
}

TEST_F(MoveAreaTest, CornersHalvedBelowZeroAreSkipped) {
    // Half-block mode 2: plot columns -3 .. 3 are cells -2 .. 1; the two off the page are
    // left out, cells 0 and 1 land in 7 and 8.
    editor.half_block_mode = 2;
    editor.plot_columns = 160;
    // Halving rounds down, so -3 becomes -2 and source cells -2, -1, 0, 1 pair with 5, 6, 7, 8.
    // Rounding toward zero would start at -1 and put the 'a' of cell 1 in column 7.
    move_area(-3, 1, 3, 2, 10, 1);
    EXPECT_EQ(page_rows_text(1, 2, 5, 9, true), (Picture{"...a.", "...d."}));
    move_area(1, 1, 3, 1, -2, -1);  // a target off the left and top edges
    EXPECT_EQ(page_cell(0, 0).ch, ' ');
}

TEST_F(MoveAreaTest, PaintFlagChoosesCharactersOrAttributes) {
    // The character and its line code travel together: both arrive with off and symbols, while
    // colours keeps the target's 'x' and code 0. The attribute arrives with off and colours, while
    // symbols keeps the target's 07h.
    struct Case {
        PaintFlag paint_flag;
        Cell expect;
        uint8_t code;
    } cases[] = {{PaintFlag::off, {0xB3, 0x4E}, 36},
                 {PaintFlag::colours, {'x', 0x4E}, 0},
                 {PaintFlag::symbols, {0xB3, 0x07}, 36}};
    for (auto c : cases) {
        SetUp();
        fixture_cell(1, 1) = Cell{0xB3, 0x4E};
        set_line_code(80 + 1, 0xB3);
        fixture_cell(10, 10).ch = 'x';
        editor.paint_flag = c.paint_flag;
        move_area(1, 1, 1, 1, 10, 10);
        EXPECT_EQ(page_cell(10, 10).ch, c.expect.ch) << c.paint_flag;
        EXPECT_EQ(page_cell(10, 10).attr, c.expect.attr) << c.paint_flag;
        EXPECT_EQ(line_draw_map[80 * 10 + 10], c.code) << c.paint_flag;
    }
}

class FloodFillTest : public ShapesTest {};

TEST_F(FloodFillTest, DoesNotCrossADiagonal) {
    // The 'x' background leaves two 2 by 2 holes that meet only at the corner between (1, 1) and
    // (2, 2). Cells join through their sides, so the second hole stays blank.
    for (int i = 0; i < 2000; ++i) fixture_cell(i).ch = 'x';
    write_text(0, 0, "  ");
    write_text(0, 1, "  ");
    write_text(2, 2, "  ");
    write_text(2, 3, "  ");
    flood_fill(0, 0);
    EXPECT_EQ(page_rows_text(0, 3, 0, 4, true), (Picture{"##xxx", "##xxx", "xx..x", "xx..x"}));
    EXPECT_EQ(flood_fill_plots(), 4);
}

TEST_F(FloodFillTest, ARegionThatAlreadyHasTheColourIsFilledOnce) {
    for (int x = 0; x < 80; ++x) fixture_cell(x, 20).ch = 'x';  // rows 0 to 19 are the region
    // Painting a blank in 07h leaves these cells as they were, so their class cannot tell filled
    // from unfilled. A fill relying on that alone would plot cells again or never end; the exact
    // count rules this out.
    editor.symbol = ' ';
    editor.colour = 0x07;
    flood_fill(40, 5);
    EXPECT_EQ(flood_fill_plots(), 80 * 20);
    EXPECT_EQ(page_cell(0, 0).ch, ' ');
    EXPECT_EQ(page_cell(79, 20).ch, 'x');
}

TEST_F(FloodFillTest, FollowsTheClassOfThePaintFlag) {
    write_text(0, 0, "ab");
    fixture_cell(0, 0).attr = 0x1E;
    fixture_cell(1, 0).attr = 0x1E;
    editor.paint_flag = PaintFlag::colours;  // colours only: 'a' and 'b' in 1Eh are one region
    editor.colour = 0x4F;
    flood_fill(0, 0);
    EXPECT_EQ(flood_fill_plots(), 2);
    EXPECT_EQ(page_cell(1, 0).attr, 0x4F);
    EXPECT_EQ(page_cell(1, 0).ch, 'b');
}

TEST_F(FloodFillTest, EmptyPageInHalfBlocksFillsEveryHalf) {
    editor.half_block_mode = 1;
    editor.plot_rows = 50;
    editor.colour = 0x0E;
    flood_fill(79, 49);
    EXPECT_EQ(flood_fill_plots(), 4000);
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(page_cell(i).ch, 0xDB) << i;
        ASSERT_EQ(page_cell(i).attr, 0x0E) << i;
    }
}

TEST_F(FloodFillTest, CellClassOfEachHalf) {
    // A half's class is its colour: in mode 1, DFh with 1Eh has foreground 14 on top and
    // background 1 below. A space gives its background as a signed nibble, so 80h yields -8 and
    // F0h yields -1, the same value as a cell that is no half block of the current mode.
    struct Case {
        int mode;
        Cell cell;
        int16_t half0, half1;
    } cases[] = {
        {1, {0xDB, 0x0C}, 12, 12}, {1, {0x20, 0x70}, 7, 7},   {1, {0x20, 0xF0}, -1, -1},
        {1, {0x20, 0x80}, -8, -8}, {1, {0xDF, 0x1E}, 14, 1},  {1, {0xDC, 0x1E}, 1, 14},
        {1, {0xDD, 0x1E}, -1, -1}, {1, {'A', 0x07}, -1, -1},  {2, {0xDD, 0x1E}, 14, 1},
        {2, {0xDE, 0x1E}, 1, 14},  {2, {0xDF, 0x1E}, -1, -1},
    };
    for (auto c : cases) {
        reset_program_state();
        editor.half_block_mode = static_cast<uint8_t>(c.mode);
        editor.paint_flag = PaintFlag::symbols;  // not consulted in half-block modes
        fixture_cell(3, 2) = c.cell;
        // Coordinates count halves along the split axis only: cell (3, 2) starts at column 6 in
        // mode 2 and at row 4 in mode 1. Its second half is one further on that axis.
        const int16_t x0 = c.mode == 2 ? 6 : 3, y0 = c.mode == 1 ? 4 : 2;
        EXPECT_EQ(cell_class(x0, y0), c.half0) << std::hex << int(c.cell.ch) << " " << int(c.cell.attr);
        EXPECT_EQ(
            cell_class(static_cast<int16_t>(x0 + (c.mode == 2)), static_cast<int16_t>(y0 + (c.mode == 1))),
            c.half1)
            << std::hex << int(c.cell.ch) << " " << int(c.cell.attr);
    }
}

TEST_F(FloodFillTest, CellClassOfWholeCells) {
    // Bytes count as signed. With paint off the class is attribute * 256 plus character, so C4h,
    // which is -60, borrows from the high byte: 0700h - 3Ch = 06C4h. Symbols takes the character
    // alone, and colours the attribute alone, 8Fh being -113.
    struct Case {
        PaintFlag paint_flag;
        Cell cell;
        int16_t value;
    } cases[] = {
        {PaintFlag::off, {'A', 0x07}, 0x0741},
        {PaintFlag::off, {0xC4, 0x07}, 0x06C4},
        {PaintFlag::off, {0xC4, 0x8F}, static_cast<int16_t>(0x8EC4)},
        {PaintFlag::symbols, {0xC4, 0x07}, -60},
        {PaintFlag::symbols, {'A', 0x8F}, 0x41},
        {PaintFlag::colours, {'A', 0x8F}, -113},
    };
    for (auto c : cases) {
        editor.paint_flag = c.paint_flag;
        fixture_cell(3, 2) = c.cell;
        EXPECT_EQ(cell_class(3, 2), c.value) << c.paint_flag << " " << std::hex << int(c.cell.ch);
    }
}

TEST_F(FloodFillTest, ABrightBackgroundSpaceJoinsLetters) {
    // In half blocks a space on background 15 is no colour at all, like a letter.
    editor.half_block_mode = 1;
    editor.plot_rows = 50;
    editor.colour = 0x0E;
    // Both cells have class -1 in both halves at first, while the blank cells around them have
    // background 0 and so class 0, which bounds the region.
    fixture_cell(0, 0) = Cell{0x20, 0xF0};
    fixture_cell(1, 0) = Cell{'A', 0x07};
    flood_fill(0, 0);
    // Painting a top half gives the bottom half a colour, so only the two top halves join.
    EXPECT_EQ(flood_fill_plots(), 2);
    EXPECT_EQ(page_cell(0, 0).ch, 0xDF);
    EXPECT_EQ(page_cell(1, 0).ch, 0xDF);
    EXPECT_EQ(page_cell(1, 0).attr, 0x0E);
    EXPECT_EQ(page_cell(2, 0).ch, 0x20);
}

}  // namespace
