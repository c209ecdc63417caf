/*
 * Tests plotting into a page of text cells, each a character byte and an attribute byte, and the
 * map of line codes kept beside it. A test sets the global editor state, seeds cells, plots, then
 * compares cells and codes; the case loops that call plot reset the program state on each pass, so
 * no setting leaks between cases. Line tests record the move before plotting, because plot finds
 * the cell it came from through last_dx and last_dy. A line code is a sum of arms: right 1, left
 * 3, down 9 and up 27, each doubled for a double line.
 */
#include "model/plot.hpp"

#include <cstring>
#include <vector>

#include "../support.hpp"

namespace {

// The helpers work on global state and turn coordinates into map indexes with screen_width, so a
// test that changes the width must do so before calling them. Cell (3, 4) is entry 323 at 80
// columns but entry 163 at 40.
class PlotTest : public MorvexTest {
protected:
    // Everything plot may touch: all four pages and the line connection map.
    struct Snapshot {
        // Held as raw bytes, so cell i of page 0 has its character at display[2 * i] and its
        // attribute at display[2 * i + 1]. A test can therefore patch the bytes it expects to
        // change and compare all the rest untouched.
        std::vector<uint8_t> display, map;
        bool operator==(const Snapshot&) const = default;
    };
    // The four pages of the document one after the other, and the line map.
    static Snapshot snapshot() {
        Snapshot s;
        for (int p = 0; p < page_count; ++p) {
            const auto* bytes = reinterpret_cast<const uint8_t*>(document_page(p));
            // Copies the full max_page_size for each page whatever its current dimensions, so a
            // write beyond the rows in use also shows up in a comparison.
            s.display.insert(s.display.end(), bytes, bytes + max_page_size);
        }
        s.map.assign(line_draw_map.begin(), line_draw_map.end());
        return s;
    }
    // Seeds a cell together with its line code, so the map agrees with the character: 0xB3 gives
    // 36, a letter gives 0. Writing through fixture_cell alone changes the character and leaves
    // the code behind, which some tests do on purpose.
    static void put(int x, int y, uint8_t ch, uint8_t attr = 0x07) {
        fixture_cell(x, y) = Cell{ch, attr};
        set_line_code(editor.screen_width * y + x, ch);
    }
    static uint8_t code_at(int x, int y) { return line_draw_map[editor.screen_width * y + x]; }
    // Doubles the plot units along one axis: rows in mode 1, columns in mode 2. The other axis is
    // not restored, so switching modes needs a program reset first.
    static void enter_half_block_mode(int mode) {
        editor.half_block_mode = static_cast<uint8_t>(mode);
        if (mode == 1) editor.plot_rows = 50;
        if (mode == 2) editor.plot_columns = static_cast<uint16_t>(2 * editor.screen_width);
    }
    // A cursor step as the main loop records it.
    static void step_to(int x, int y) {
        // Must come before plot, which reads the step just recorded; in the other order it would
        // join along the previous step.
        record_move(static_cast<int16_t>(x), static_cast<int16_t>(y));
        plot(static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
};

TEST_F(PlotTest, PositionsOutsideThePageChangeNothing) {
    // Each case is one unit past an edge of its mode's plot area. The axis that is not doubled
    // keeps its limit, so x = 80 is outside in mode 1 and y = 25 is outside in mode 2.
    struct Case {
        int mode, x, y;
    } cases[] = {{0, 80, 3}, {0, -1, 0}, {0, 0, 25},  {0, 0, -1},
                 {1, 0, 50}, {1, 80, 0}, {2, 160, 0}, {2, 0, 25}};
    editor.symbol = '#';
    for (auto c : cases) {
        // Undoes the previous case's doubled axis; with 50 rows left over from mode 1, the mode 2
        // case at y = 25 would count as inside.
        reset_program_state();
        editor.symbol = '#';
        enter_half_block_mode(c.mode);
        const Snapshot before = snapshot();
        plot(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        EXPECT_EQ(snapshot(), before) << "mode " << c.mode << " at " << c.x << "," << c.y;
    }
}

TEST_F(PlotTest, UnsettledPlotUnitsNeverReachPastTheRow) {
    // Half-block mode 2 was just left: plot_columns is still 160 until the main loop settles it.
    editor.plot_columns = 160;
    editor.symbol = '#';
    const Snapshot before = snapshot();
    // Column 100 passes a check against plot_columns but not one against the 80-column row.
    // Unchecked, index 80 * 3 + 100 = 340 would land on cell (20, 4).
    plot(100, 3);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(PlotTest, NormalPlottingFollowsThePaintFlag) {
    struct Case {
        // With the flag off both bytes are painted; symbols leaves the attribute at the 0x07
        // seeded by put, and colours leaves the letter.
        PaintFlag paint_flag;
        Cell expect;
    } cases[] = {{PaintFlag::off, {0xC4, 0x1E}},
                 {PaintFlag::symbols, {0xC4, 0x07}},
                 {PaintFlag::colours, {'a', 0x1E}}};
    for (auto c : cases) {
        reset_program_state();
        put(3, 4, 'a');
        editor.symbol = 0xC4;
        editor.colour = 0x1E;
        editor.paint_flag = c.paint_flag;
        plot(3, 4);
        EXPECT_EQ(page_cell(3, 4).ch, c.expect.ch) << c.paint_flag;
        EXPECT_EQ(page_cell(3, 4).attr, c.expect.attr) << c.paint_flag;
        // The map follows the character the cell now holds.
        EXPECT_EQ(code_at(3, 4), c.expect.ch == 0xC4 ? 4 : 0) << c.paint_flag;
    }
}

TEST_F(PlotTest, PageCopyTakesPrecedenceOverLineDrawing) {
    struct Case {
        PaintFlag paint_flag;
        Cell expect;
    } cases[] = {{PaintFlag::off, {0xBA, 0x4E}},
                 {PaintFlag::symbols, {0xBA, 0x07}},
                 {PaintFlag::colours, {'a', 0x4E}}};
    for (auto c : cases) {
        reset_program_state();
        editor.screen_width = 40;
        editor.plot_columns = 40;
        fixture_page(2)[40 * 4 + 3] = Cell{0xBA, 0x4E};  // (3, 4) of page 2 at 40 columns
        put(3, 4, 'a');
        editor.copy_page = 2;
        editor.line_draw_mode = 1;
        editor.paint_flag = c.paint_flag;
        // Sets up a one-column step to the left, which would join (4, 4) and (3, 4) if line
        // drawing were reached.
        step_to(4, 4);
        step_to(3, 4);
        EXPECT_EQ(page_cell(3, 4).ch, c.expect.ch) << c.paint_flag;
        EXPECT_EQ(page_cell(3, 4).attr, c.expect.attr) << c.paint_flag;
        // The code comes from the character that ends up in the cell: 0xBA has double down and up
        // arms, 18 + 54 = 72. When only the colour is copied, the letter stays and the code is 0.
        EXPECT_EQ(code_at(3, 4), c.expect.ch == 0xBA ? 72 : 0) << c.paint_flag;
        EXPECT_EQ(page_cell(4, 4).ch, 0x20) << "no line was joined";
    }
}

TEST_F(PlotTest, LinesJoinAlongTheStepAndTurnCorners) {
    editor.line_draw_mode = 1;
    editor.draw_flag = 1;
    editor.colour = 0x1E;
    step_to(10, 5);  // a jump from the start position: nothing joins
    EXPECT_EQ(page_cell(10, 5).ch, 0x20);
    // Gives (10, 5) a right arm, code 1, and (11, 5) a left arm, code 3. A lone arm is drawn as
    // the full line character, so both show 0xC4.
    step_to(11, 5);
    EXPECT_EQ(page_cell(10, 5).ch, 0xC4);
    EXPECT_EQ(page_cell(11, 5).ch, 0xC4);
    // Adds a down arm to (11, 5), whose code goes from 3 to 12 and whose glyph becomes a corner;
    // (11, 6) gets the matching up arm.
    step_to(11, 6);
    EXPECT_EQ(page_cell(11, 5).ch, 0xBF);
    EXPECT_EQ(page_cell(11, 6).ch, 0xB3);
    EXPECT_EQ(page_cell(11, 6).attr, 0x1E);
    EXPECT_EQ(code_at(11, 5), 3 + 9);
}

TEST_F(PlotTest, EachModeJoinsWithItsWeights) {
    // Modes 1 and 4 are single and double throughout; mode 2 doubles vertical steps only and mode
    // 3 horizontal ones only. The arm in the current cell points back to the partner, and the
    // partner's points forward: mode 2 moving down gives up 2 * 27 = 54 and down 2 * 9 = 18.
    struct Case {
        int mode, dx, dy;
        uint8_t current_code, partner_code;
    } cases[] = {
        {1, -1, 0, 1, 3},  {2, 1, 0, 3, 1},    {2, 0, 1, 54, 18}, {3, 1, 0, 6, 2},
        {3, 0, -1, 9, 27}, {4, 0, -1, 18, 54}, {4, -1, 0, 2, 6},
    };
    for (auto c : cases) {
        reset_program_state();
        editor.line_draw_mode = static_cast<uint8_t>(c.mode);
        record_move(10, 10);
        step_to(10 + c.dx, 10 + c.dy);
        EXPECT_EQ(code_at(10 + c.dx, 10 + c.dy), c.current_code) << "mode " << c.mode;
        EXPECT_EQ(code_at(10, 10), c.partner_code) << "mode " << c.mode;
        EXPECT_EQ(page_cell(10 + c.dx, 10 + c.dy).ch, line_glyph_for_code[c.current_code]);
        EXPECT_EQ(page_cell(10, 10).ch, line_glyph_for_code[c.partner_code]);
    }
}

TEST_F(PlotTest, DoubleLinesCrossingASingleLineMakeJunctions) {
    put(11, 5, 0xB3);  // a single vertical line, code 36
    editor.line_draw_mode = 4;
    record_move(10, 5);
    step_to(11, 5);
    // The double left arm adds 6 to the vertical's 36; stepping on to the right then adds a double
    // right arm, 2, for 44. Existing arms keep their own weight.
    EXPECT_EQ(code_at(11, 5), 42);
    EXPECT_EQ(page_cell(11, 5).ch, 0xB5);
    step_to(12, 5);
    EXPECT_EQ(code_at(11, 5), 44);
    EXPECT_EQ(page_cell(11, 5).ch, 0xD8);
}

TEST_F(PlotTest, EraseLinesRemovesTheSegmentsWalkedAlong) {
    editor.line_draw_mode = 1;
    record_move(10, 5);
    step_to(11, 5);
    step_to(12, 5);
    editor.line_draw_mode = 5;
    // Stepping back from 12 to 11 clears the left arm of (12, 5), code 3 to 0, and the right arm
    // of (11, 5), code 4 to 3. A cell turns blank once its code reaches 0.
    step_to(11, 5);
    EXPECT_EQ(page_cell(12, 5).ch, 0x20);
    EXPECT_EQ(page_cell(11, 5).ch, 0xC4);  // still joined to the left
    step_to(10, 5);
    for (int x = 10; x <= 12; ++x) {
        EXPECT_EQ(page_cell(x, 5).ch, 0x20) << x;
        EXPECT_EQ(code_at(x, 5), 0) << x;
    }
}

TEST_F(PlotTest, AJumpRedrawsBothCellsFromTheirCodes) {
    put(10, 5, 0xB3);
    put(13, 5, 0xC4);
    fixture_cell(10, 5).ch = 'x';  // the cells show something other than their codes
    fixture_cell(13, 5).ch = 'y';
    editor.line_draw_mode = 1;
    editor.colour = 0x1F;
    record_move(10, 5);
    // A step of three columns is no neighbour, so no arms are added and the codes stay 36 and 4.
    // The partner is still found at 13 - 3 = 10, and both cells are redrawn in the current colour.
    step_to(13, 5);
    EXPECT_EQ(editor.last_dx, 3);
    EXPECT_EQ(code_at(10, 5), 36);
    EXPECT_EQ(code_at(13, 5), 4);
    EXPECT_EQ(page_cell(10, 5).ch, 0xB3);
    EXPECT_EQ(page_cell(13, 5).ch, 0xC4);
    EXPECT_EQ(page_cell(10, 5).attr, 0x1F);
    EXPECT_EQ(page_cell(13, 5).attr, 0x1F);
}

TEST_F(PlotTest, PaintFlagSKeepsTheAttributesOfLines) {
    editor.line_draw_mode = 1;
    editor.paint_flag = PaintFlag::symbols;
    editor.colour = 0x1F;
    record_move(10, 5);
    step_to(11, 5);
    EXPECT_EQ(page_cell(10, 5).ch, 0xC4);
    EXPECT_EQ(page_cell(10, 5).attr, 0x07);
    EXPECT_EQ(page_cell(11, 5).attr, 0x07);
}

TEST_F(PlotTest, APartnerOffThePageIsLeftAloneAndTheCellDrawsItsOwnCode) {
    // The partner lies at (x - dx, y - dy), outside the page in each case. For the left edge that
    // is (-1, 5); unchecked, index 80 * 5 - 1 = 399 would alter (79, 4), which the whole-page
    // comparison would reveal.
    struct Case {
        const char* name;
        int width, x, y, dx, dy;
    } cases[] = {
        {"left edge", 80, 0, 5, 1, 0},      {"right edge", 80, 79, 5, -1, 0},
        {"bottom row", 80, 5, 24, 0, -1},   {"top row", 80, 5, 0, 0, 1},
        {"40 columns", 40, 39, 3, -1, 0},   {"jump below", 80, 5, 24, 0, -3},
        {"wide step", 80, 79, 24, -100, 0},
    };
    for (auto c : cases) {
        reset_program_state();
        editor.screen_width = static_cast<uint8_t>(c.width);
        editor.plot_columns = static_cast<uint16_t>(c.width);
        put(c.x, c.y, 0xB3);
        fixture_cell(c.x, c.y).ch = 'q';
        editor.line_draw_mode = 4;
        editor.colour = 0x2A;
        // Set directly instead of through record_move, so that the step can point back to a
        // position the cursor could not have come from.
        editor.last_dx = static_cast<int8_t>(c.dx);
        editor.last_dy = static_cast<int8_t>(c.dy);
        Snapshot expect = snapshot();
        const int i = c.width * c.y + c.x;
        // Code 36 is left as it was, so the map part of the snapshot is not patched; the 'q' gives
        // way to the glyph for that code.
        expect.display[2 * i] = 0xB3;
        expect.display[2 * i + 1] = 0x2A;
        plot(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        EXPECT_EQ(snapshot(), expect) << c.name;
    }
}

TEST_F(PlotTest, HalfBlocksKeepTheOtherHalfsColour) {
    // One attribute must hold both halves' colours, and without bright backgrounds the background
    // has no intensity bit. A bright half therefore goes in the foreground; if both are bright,
    // the newly painted one wins. Painting 0x0C below a 0x0E top gives 0xDC with 0x6C: foreground
    // C, and E cut down to 6. A letter counts as a blank black cell, so its old background is
    // lost.
    struct Case {
        const char* name;
        int mode, bright;
        Cell before;
        uint8_t colour;
        int x, y;
        Cell after;
    } cases[] = {
        {"top of a blank cell", 1, 0, {0x20, 0x07}, 0x0E, 0, 0, {0xDF, 0x0E}},
        {"bottom in the same colour", 1, 0, {0xDF, 0x0E}, 0x0E, 0, 1, {0xDB, 0x0E}},
        {"bottom in dark blue", 1, 0, {0xDF, 0x0E}, 0x01, 0, 1, {0xDF, 0x1E}},
        {"both halves bright", 1, 0, {0xDF, 0x0E}, 0x0C, 0, 1, {0xDC, 0x6C}},
        {"second half of 77h", 1, 0, {0xDF, 0x07}, 0x77, 0, 1, {0x20, 0x77}},
        {"over a letter", 1, 0, {'A', 0x4F}, 0x0E, 0, 0, {0xDF, 0x0E}},
        {"lower half glyph turned round", 1, 0, {0xDC, 0x1E}, 0x04, 0, 0, {0xDC, 0x4E}},
        {"left of a blue space", 2, 0, {0x20, 0x17}, 0x0E, 0, 0, {0xDD, 0x1E}},
        {"full block, both bright", 2, 0, {0xDB, 0x0C}, 0x0A, 0, 0, {0xDD, 0x4A}},
        {"bright background blinks", 2, 0, {0x20, 0xC0}, 0x0A, 1, 0, {0xDE, 0x4A}},
        {"bright background shown", 2, 1, {0x20, 0xC0}, 0x0A, 1, 0, {0xDE, 0xCA}},
        {"bright pair, blinking", 1, 0, {0xDF, 0x09}, 0x99, 0, 1, {0xDB, 0x19}},
        {"bright pair, bright backgrounds", 1, 1, {0xDF, 0x09}, 0x99, 0, 1, {0x20, 0x99}},
    };
    for (auto c : cases) {
        reset_program_state();
        enter_half_block_mode(c.mode);
        editor.bright_backgrounds = static_cast<uint8_t>(c.bright);
        editor.colour = c.colour;
        editor.symbol = '#';                     // plays no part
        editor.paint_flag = PaintFlag::symbols;  // nor does this
        editor.line_draw_mode = 1;               // nor this
        fixture_cell(0, 0) = c.before;
        // Seeded with a vertical line's code to show that painting a half block clears it.
        line_draw_map[0] = 36;
        plot(static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
        EXPECT_EQ(page_cell(0, 0).ch, c.after.ch) << c.name;
        EXPECT_EQ(page_cell(0, 0).attr, c.after.attr) << c.name;
        EXPECT_EQ(line_draw_map[0], 0) << c.name;
    }
}

// With colours past the 16 the painted half shows the pen's exactly and the other
// half keeps its own, extended or not.
TEST_F(PlotTest, HalfBlocksKeepTheOtherHalfsExtendedColour) {
    const ExtendedColour teal = colour_rgb(0x008080), red = colour_rgb(0xC02020);
    // An absent extended colour, colour_none, means that side uses its 16-colour attribute. A red
    // bottom under a teal top turns the glyph to 0xDC, so the pen becomes the foreground and teal
    // moves to the background. Attributes are not compared here, just the glyph and the extended
    // pair.
    struct Case {
        const char* name;
        Cell before;
        CellColours before_colours;
        ExtendedColour pen;
        int y;
        uint8_t glyph;
        CellColours after;
    } cases[] = {
        {"top of a blank cell", {0x20, 0x07}, {}, teal, 0, 0xDF, {teal, colour_none}},
        {"bottom under a teal top", {0xDF, 0x03}, {teal, colour_none}, red, 1, 0xDC, {red, teal}},
        {"bottom in the top's colour", {0xDF, 0x03}, {teal, colour_none}, teal, 1, 0xDB, {teal, colour_none}},
        {"a 16-colour pen over a teal top",
         {0xDF, 0x03},
         {teal, colour_none},
         colour_none,
         1,
         0xDC,
         {colour_none, teal}},
        {"bright yellow bottom stays the foreground", {0xDC, 0x0E}, {}, teal, 0, 0xDC, {colour_none, teal}},
    };
    for (const Case& c : cases) {
        reset_program_state();
        enter_half_block_mode(1);
        editor.colour = 0x04;
        editor.pen_colours = {c.pen, colour_none};
        fixture_cell(0, 0) = c.before;
        document_put_colours(0, c.before_colours);
        plot(0, static_cast<int16_t>(c.y));
        EXPECT_EQ(page_cell(0, 0).ch, c.glyph) << c.name;
        EXPECT_EQ(document_colours(0, 0), c.after) << c.name;
    }
}

TEST_F(PlotTest, HalfBlocksReachTheLastCellOfEachGeometry) {
    enter_half_block_mode(1);
    editor.colour = 0x0E;
    // Row 49 halves to cell row 24, and being odd it selects the lower half. Likewise column 159
    // in mode 2 is the right half of cell column 79.
    plot(79, 49);
    EXPECT_EQ(page_cell(79, 24).ch, 0xDC);
    reset_program_state();
    enter_half_block_mode(2);
    editor.colour = 0x0E;
    plot(159, 24);
    EXPECT_EQ(page_cell(79, 24).ch, 0xDE);
}

TEST_F(PlotTest, RecordMoveKeepsTheLowByteOfTheStep) {
    struct Case {
        // The step is stored in a signed byte and wraps modulo 256: 40 to 240 is 200, kept as 200
        // - 256 = -56, and 40 to -100 is -140, kept as 116. The position itself is kept whole.
        int from, to, step;
    } cases[] = {{40, 41, 1}, {40, 39, -1}, {40, 240, -56}, {40, -100, 116}, {0, 127, 127}, {0, 128, -128}};
    for (auto c : cases) {
        editor.last_x = static_cast<int16_t>(c.from);
        editor.last_y = static_cast<int16_t>(c.from);
        record_move(static_cast<int16_t>(c.to), static_cast<int16_t>(c.from));
        EXPECT_EQ(editor.last_dx, c.step) << c.from << " to " << c.to;
        EXPECT_EQ(editor.last_dy, 0);
        EXPECT_EQ(editor.last_x, c.to);
    }
}

TEST_F(PlotTest, ToggleEraseSwapsInALightGreySpaceAndBack) {
    editor.symbol = 0xDB;
    editor.colour = 0x4E;
    toggle_erase();
    EXPECT_EQ(editor.erase_flag, 1);
    EXPECT_EQ(editor.symbol, 0x20);
    EXPECT_EQ(editor.colour, 0x07);
    // The second call must bring back the symbol and colour that the first one replaced, so they
    // have to survive in between.
    toggle_erase();
    EXPECT_EQ(editor.erase_flag, 0);
    EXPECT_EQ(editor.symbol, 0xDB);
    EXPECT_EQ(editor.colour, 0x4E);
}

}  // namespace

namespace {

// The page-copy plot on a canvas takes the copy page's cell at the same column and
// row, and nothing where the copy page, of another size, has no such cell.
TEST_F(PlotTest, CopyingFromAPageOfAnotherSizeTakesTheSameColumnAndRow) {
    document_set_page_size(0, 100, 30);
    fixture_page(1)[20 * 80 + 70] = Cell{'Q', 0x1E};
    editor.copy_page = 1;
    plot(70, 20);
    // The two pages need separate row widths: the source is index 20 * 80 + 70 = 1670, the target
    // 20 * 100 + 70 = 2070. Using one index for both would copy the wrong cell.
    EXPECT_EQ(page_cell(70 + 20 * 100).ch, 'Q');
    EXPECT_EQ(page_cell(70 + 20 * 100).attr, 0x1E);
    const Snapshot before = snapshot();
    plot(90, 28);  // past page 1's 80 columns and 25 rows
    EXPECT_TRUE(snapshot() == before);
}

}  // namespace
