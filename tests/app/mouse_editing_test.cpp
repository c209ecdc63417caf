// The mouse in the editor, through the main loop: clicks move the cursor, drags draw
// as the cursor keys would, the right button picks up a cell, the wheel moves, and
// questions that wait for a key never take a mouse event.
#include "app/mouse_editing.hpp"

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../support.hpp"
#include "model/plot.hpp"

namespace {

// Each test queues a script of events in the scripted console, runs the editor over it, then reads
// the page, the cursor and the editor's settings. The editor and page state carries over from one
// run to the next within a test, so a later script can undo or continue an earlier one. Tests that
// compare several cases call SetUp again between them. The helpers here feed the script, read
// blocks of characters and set the plotting resolution for half-block modes.
class MouseEditingTest : public MorvexTest {
protected:
    void press(const std::string& events) {
        console->keys(events);
        run_editor();
    }
    static std::vector<uint8_t> row_bytes(int y, int from, int to) {
        std::vector<uint8_t> bytes;
        for (int x = from; x <= to; ++x) bytes.push_back(page_cell(x, y).ch);
        return bytes;
    }
    // Both corners are inclusive, and the result is indexed row first, then column, so it compares
    // directly with a table laid out as on the screen. Colours are left out.
    static std::vector<std::vector<uint8_t>> area_bytes(int x0, int y0, int x1, int y1) {
        std::vector<std::vector<uint8_t>> rows;
        for (int y = y0; y <= y1; ++y) rows.push_back(row_bytes(y, x0, x1));
        return rows;
    }
    // Mode 1 splits each cell into an upper and a lower half, giving 50 plot rows. Mode 2 splits
    // it into left and right, so a width of 40 gives 80 plot columns and 80 gives 160. The cursor
    // then counts in these plot units, not in cells.
    static void half_block(int mode, int width) {
        editor.screen_width = static_cast<uint8_t>(width);
        editor.half_block_mode = editor.seen_half_block_mode = static_cast<uint8_t>(mode);
        editor.plot_columns = static_cast<uint16_t>(mode == 2 ? 2 * width : width);
        editor.plot_rows = static_cast<uint8_t>(mode == 1 ? 50 : 25);
    }
};

TEST_F(MouseEditingTest, ScreenCellsToPlotPositions) {
    struct Case {
        const char* name;
        int mode, width, cursor_x, cursor_y;
        MouseEvent event;
        int x, y;
    };
    // `half` is the side of the cell known from the terminal column on a 40-column page. The finer
    // half_across and half_down keep their defaults here, as for a terminal that reports cells
    // only.
    const auto at = [](int col, int row, int half = 0) {
        MouseEvent e;
        e.column = static_cast<int16_t>(col);
        e.row = static_cast<int16_t>(row);
        e.half = static_cast<uint8_t>(half);
        return e;
    };
    // A terminal reporting pixels: the halves of the cell across and down.
    const auto fine = [&at](int col, int row, int across, int down) {
        MouseEvent e = at(col, row);
        e.half_across = static_cast<int8_t>(across);
        e.half_down = static_cast<int8_t>(down);
        return e;
    };
    // With columns split at 80, cell 10 covers plot columns 20 and 21. A cell report can't tell
    // which is meant, so the half nearer the cursor is taken: cursor 0 gives 20, while cursor 100,
    // which lies in cell 50, gives 21. Rows work alike: cursor row 40 lies in cell row 20, below
    // row 5, so the result is 11. Pixel halves override the cursor's side.
    const Case cases[] = {
        {"plain", 0, 80, 40, 12, at(10, 5), 10, 5},
        {"plain, last cell", 0, 80, 40, 12, at(79, 24), 79, 24},
        {"40 columns, either half", 0, 40, 20, 12, at(39, 24, 1), 39, 24},
        {"columns split at 40: left half", 2, 40, 0, 0, at(10, 5, 0), 20, 5},
        {"columns split at 40: right half", 2, 40, 0, 0, at(10, 5, 1), 21, 5},
        {"columns split at 80, cursor to the left", 2, 80, 0, 5, at(10, 5), 20, 5},
        {"columns split at 80, cursor to the right", 2, 80, 100, 5, at(10, 5), 21, 5},
        {"rows split, cursor above", 1, 80, 10, 0, at(10, 5), 10, 10},
        {"rows split, cursor below", 1, 80, 10, 40, at(10, 5), 10, 11},
        {"beyond a 40-column page", 0, 40, 0, 0, at(60, 3), 39, 3},
        {"pixels: columns split, right half though the cursor is left", 2, 80, 0, 5, fine(10, 5, 1, 0), 21,
         5},
        {"pixels: columns split, left half though the cursor is right", 2, 80, 100, 5, fine(10, 5, 0, 1), 20,
         5},
        {"pixels: rows split, lower half though the cursor is above", 1, 80, 10, 0, fine(10, 5, 0, 1), 10,
         11},
        {"pixels: rows split, upper half though the cursor is below", 1, 80, 10, 40, fine(10, 5, 1, 0), 10,
         10},
        {"pixels: 40 columns go by the terminal column", 2, 40, 0, 0, fine(10, 5, 0, 0), 20, 5},
        {"pixels: no half-blocks, the cell", 0, 80, 0, 0, fine(10, 5, 1, 1), 10, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        half_block(c.mode, c.width);
        // The result depends on the cursor as well as the event, so both cursor coordinates must
        // be in place before the call.
        editor.cursor_x = static_cast<int16_t>(c.cursor_x);
        editor.cursor_y = static_cast<int16_t>(c.cursor_y);
        const PlotPosition p = mouse_plot_position(c.event);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(MouseEditingTest, ClickMovesTheCursorAndDrawsNothing) {
    // A visible symbol, so that a click which plotted would not pass for a blank cell.
    editor.symbol = '#';
    press("Click:10,5 Release:10,5");
    EXPECT_EQ(editor.cursor_x, 10);
    EXPECT_EQ(editor.cursor_y, 5);
    EXPECT_EQ(page_cell(10, 5).ch, ' ');
    EXPECT_EQ(console->last_frame().cursor_col, 10);
    EXPECT_EQ(console->last_frame().cursor_row, 5);
}

// A staircase dragged in box-line mode gives the glyphs the cursor keys give on the
// same path, joined cell to cell.
TEST_F(MouseEditingTest, DragInBoxLineModeJoinsAsTheCursorKeysDo) {
    editor.line_draw_mode = 1;
    press("Click:10,5 Drag:11,5 Drag:11,6 Drag:12,6 Drag:12,7 Release:12,7");
    // In code page 437 these are a horizontal line and a corner turning down, then a corner
    // turning right and another turning down, then a vertical line where the path ends.
    const std::vector<std::vector<uint8_t>> staircase = {
        {0xC4, 0xBF, 0x20},
        {0x20, 0xC0, 0xBF},
        {0x20, 0x20, 0xB3},
    };
    EXPECT_EQ(area_bytes(10, 5, 12, 7), staircase);

    // Starting afresh keeps the glyphs left by the drag from satisfying the second comparison.
    SetUp();
    editor.line_draw_mode = 1;
    editor.cursor_x = editor.last_x = 10;
    editor.cursor_y = editor.last_y = 5;
    press("F6 Right Down Right Down F6");
    EXPECT_EQ(area_bytes(10, 5, 12, 7), staircase);
}

// Positions five cells apart are joined through the line rasteriser: no gaps, and in
// box-line mode every diagonal step gets its corner.
TEST_F(MouseEditingTest, FastDragLeavesNoGaps) {
    // Each of the five segments moves five cells along its longer axis, including one sloping
    // segment from 20,15 to 25,12 that is neither straight nor a true diagonal.
    const char* drag = "Click:10,10 Drag:15,10 Drag:20,15 Drag:25,12 Drag:20,7 Drag:15,7 Release:15,7";
    for (int line_mode : {0, 2}) {
        SCOPED_TRACE(line_mode);
        SetUp();
        editor.symbol = '#';
        editor.line_draw_mode = static_cast<uint8_t>(line_mode);
        press(drag);
        std::set<std::pair<int, int>> drawn;
        for (int y = 0; y < 25; ++y)
            for (int x = 0; x < 80; ++x)
                if (page_cell(x, y).ch != ' ') drawn.insert({x, y});
        for (auto end : {std::pair{10, 10}, {15, 10}, {20, 15}, {25, 12}, {20, 7}, {15, 7}})
            EXPECT_TRUE(drawn.count(end)) << end.first << "," << end.second;
        // Every drawn cell is reached from the first through neighbours: diagonal ones
        // for symbols, only along the axes for box lines.
        std::set<std::pair<int, int>> reached{{10, 10}}, frontier{{10, 10}};
        // A breadth-first search from the first cell. Insertion into `reached` succeeds once per
        // cell, so the frontier runs empty even where the path could be walked in circles.
        while (!frontier.empty()) {
            std::set<std::pair<int, int>> next;
            for (auto [x, y] : frontier)
                for (int dx = -1; dx <= 1; ++dx)
                    for (int dy = -1; dy <= 1; ++dy) {
                        if (line_mode != 0 && dx != 0 && dy != 0) continue;
                        const std::pair<int, int> n{x + dx, y + dy};
                        if (drawn.count(n) && reached.insert(n).second) next.insert(n);
                    }
            frontier = next;
        }
        // Apart from the starting cell, checked above, only drawn cells enter `reached`, so equal
        // sizes mean that the two sets are the same and no piece is cut off.
        EXPECT_EQ(reached.size(), drawn.size());
        EXPECT_EQ(editor.cursor_x, 15);
        EXPECT_EQ(editor.cursor_y, 7);
        // The start plus five new cells per segment makes 26. Box lines need extra corner cells on
        // diagonal steps, so this count holds for symbols alone.
        if (line_mode == 0) {
            EXPECT_EQ(drawn.size(), 5u + 5 + 5 + 5 + 5 + 1);
        }
    }
}

TEST_F(MouseEditingTest, DragPlotsAsAPlotWould) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing and change only
        // global editor state.
        void (*set_up)();
        Cell expected;
    };
    // The row starts as 'a' in 0x47, so painting one property must leave the other as it was:
    // colours only gives 'a' in 0x1E, symbols only '#' in 0x47. Page copy ignores the current
    // symbol and colour and takes both from the same cell of page 1.
    const Case cases[] = {
        {"symbol and colour", [] {}, {'#', 0x1E}},
        {"paint colours only", [] { editor.paint_flag = PaintFlag::colours; }, {'a', 0x1E}},
        {"paint symbols only", [] { editor.paint_flag = PaintFlag::symbols; }, {'#', 0x47}},
        {"erase", [] { toggle_erase(); }, {' ', 0x07}},
        {"page copy", [] { editor.copy_page = 1; }, {'c', 0x5A}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Paint, erase and copy settings would otherwise carry over into the next case.
        SetUp();
        editor.symbol = '#';
        editor.colour = 0x1E;
        for (int x = 3; x <= 6; ++x) {
            fixture_cell(x, 2) = Cell{'a', 0x47};
            fixture_page(1)[2 * 80 + x] = Cell{'c', 0x5A};
        }
        c.set_up();
        press("Click:3,2 Drag:6,2 Release:6,2");
        // The range includes cell 3, where the button went down: a click alone draws nothing, but
        // once a drag follows, its starting cell is plotted too.
        for (int x = 3; x <= 6; ++x) {
            EXPECT_EQ(page_cell(x, 2).ch, c.expected.ch) << x;
            EXPECT_EQ(page_cell(x, 2).attr, c.expected.attr) << x;
        }
    }
}

TEST_F(MouseEditingTest, HalfBlockDragPlotsHalves) {
    half_block(2, 40);
    editor.colour = 0x0C;
    // The third number is the half, so the path runs through plot columns 10, 11 and 12. The first
    // two fill cell 5, the last fills only the left of cell 6, and the cursor ends on 12.
    press("Click:5,3,0 Drag:5,3,1 Drag:6,3,0 Release:6,3,0");
    EXPECT_EQ(page_cell(5, 3).ch, 0xDB);
    EXPECT_EQ(page_cell(5, 3).attr & 0x0F, 0x0C);
    EXPECT_EQ(page_cell(6, 3).ch, 0xDD);  // the left half alone
    EXPECT_EQ(page_cell(7, 3).ch, ' ');
    EXPECT_EQ(editor.cursor_x, 12);
}

// Down one column over two cells with the pointer's halves known: each half it
// crosses is plotted, where cell reports could plot only one half of each cell.
TEST_F(MouseEditingTest, PixelReportsDragThroughHalvesOfRows) {
    half_block(1, 80);
    editor.colour = 0x0C;
    // With the cursor at the top, cell reports would pick upper halves. The pixel halves instead
    // give plot rows 7 and 8, on either side of the border between cells 3 and 4.
    editor.cursor_x = 5;
    editor.cursor_y = 0;
    press("Click:5,3@0,1 Drag:5,4@0,0 Release:5,4@0,0");
    EXPECT_EQ(page_cell(5, 3).ch, 0xDC);  // the lower half alone
    EXPECT_EQ(page_cell(5, 4).ch, 0xDF);  // the upper half alone
    EXPECT_EQ(editor.cursor_y, 8);
}

TEST_F(MouseEditingTest, ADragIsOneStepOfTheHistory) {
    editor.symbol = '#';
    press("Click:2,2 Drag:4,2 Drag:4,4 Release:4,4 Click:10,2 Drag:12,2 Drag:12,3 Release:12,3");
    EXPECT_EQ(page_cell(12, 3).ch, '#');
    // Each drag consists of two moves, yet one undo removes the whole second drag and leaves the
    // first untouched.
    press("Ctrl-Z");
    EXPECT_EQ(page_cell(10, 2).ch, ' ');
    EXPECT_EQ(page_cell(12, 3).ch, ' ');
    EXPECT_EQ(page_cell(2, 2).ch, '#');
    EXPECT_EQ(page_cell(4, 4).ch, '#');
    press("Ctrl-Z");
    EXPECT_EQ(page_cell(2, 2).ch, ' ');
    EXPECT_EQ(page_cell(4, 4).ch, ' ');
}

TEST_F(MouseEditingTest, RightClickPicksUpSymbolAndColour) {
    fixture_cell(30, 4) = Cell{'@', 0x1E};
    // Box-line mode and erase are both switched on first, since either would keep the picked
    // symbol from being drawn. Picking up a cell has to turn them off.
    editor.line_draw_mode = 1;
    toggle_erase();
    press("RClick:30,4 RRelease:30,4 Click:5,5 Drag:6,5 Release:6,5");
    EXPECT_EQ(editor.symbol, '@');
    EXPECT_EQ(editor.colour, 0x1E);
    EXPECT_EQ(editor.line_draw_mode, 0);
    EXPECT_EQ(editor.erase_flag, 0);
    EXPECT_EQ(page_cell(5, 5).ch, '@');
    EXPECT_EQ(page_cell(6, 5).attr, 0x1E);
    EXPECT_EQ(editor.cursor_x, 6) << "the right button moves no cursor";
}

TEST_F(MouseEditingTest, RightClickInHalfBlockDrawingTakesTheColourOfTheHalf) {
    half_block(2, 80);
    fixture_cell(8, 4) = Cell{0xDD, 0x4E};  // yellow left half on red
    editor.cursor_x = 0;
    press("RClick:8,4");  // the left half is nearer the cursor
    EXPECT_EQ(editor.colour & 0x0F, 0x0E);
    // Plot column 100 is to the right of cell 8, so the right half is picked. That half shows the
    // cell's background, 4, which becomes the drawing foreground.
    editor.cursor_x = 100;
    press("RClick:8,4");
    EXPECT_EQ(editor.colour & 0x0F, 0x04);
    EXPECT_EQ(editor.half_block_mode, 2);
}

TEST_F(MouseEditingTest, ClickRecordsTheNextPointOfAnAreaOperation) {
    editor.symbol = '#';
    // A box: the first click records a corner (a drag from it draws nothing), the
    // second carries the box out.
    press("b B Click:43,12 Drag:44,12 Release:44,12");
    EXPECT_EQ(area_operation.steps_left, 1);
    // The anchor stays at the clicked column 43, not at 44 where the drag ended.
    EXPECT_EQ(area_operation.second_anchor.x, 43);
    EXPECT_EQ(page_cell(44, 12).ch, ' ');
    press("Click:45,14 Release:45,14");
    EXPECT_EQ(area_operation.steps_left, 0);
    EXPECT_EQ(page_rows_text(12, 14, 43, 45, true), (std::vector<std::string>{"###", "#.#", "###"}));
}

TEST_F(MouseEditingTest, WheelMovesTheCursorAsTheCursorKeys) {
    editor.symbol = '#';
    // Two steps down and one up leave the cursor one row below its start at 40,12, and with Shift
    // the same sum moves it one column right. The position given with the first event has no
    // effect on where the cursor goes.
    press("WheelDown:0,0 WheelDown WheelUp Shift-WheelDown Shift-WheelDown Shift-WheelUp");
    EXPECT_EQ(editor.cursor_x, 41);
    EXPECT_EQ(editor.cursor_y, 13);
    EXPECT_EQ(page_cell(40, 12).ch, ' ');
    press("F6 WheelDown F6");  // with the draw flag the wheel leaves a trail, as Down does
    EXPECT_EQ(page_cell(41, 14).ch, '#');
}

TEST_F(MouseEditingTest, QuestionsThatWaitForAKeyTakeNoMouseEvent) {
    // The colour question takes 1 and then e as the two digits of 0x1E. The mouse events placed
    // before and between them must neither answer it nor act later, so the cursor stays at its
    // start.
    press("F3 Click:1,1 1 RClick:30,4 WheelUp e");
    EXPECT_EQ(editor.colour, 0x1E);
    EXPECT_EQ(editor.cursor_x, 40);
    EXPECT_EQ(editor.cursor_y, 12);
    // The editor is run directly here because its return value, false after quitting, is what
    // shows that the answer arrived.
    console->keys("q Click:5,5 Drag:6,6 y");
    EXPECT_FALSE(run_editor()) << "the quit question took the y";
}

}  // namespace
