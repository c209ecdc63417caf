// The selection, copy, cut and paste through the editor's keys: a selection changes
// no cell, the clipboard carries cells across pages, a paste floats until it is
// stamped, flips mirror box and half-block glyphs, box lines join the page's on a
// stamp, a cut and its stamp are one undo step, and a bracketed paste arrives as art.
#include "draw/clipboard.hpp"

#include "../support.hpp"
#include "console/cp437.hpp"
#include "draw/mirror.hpp"
#include "draw/selection.hpp"
#include "model/document.hpp"
#include "model/history.hpp"

namespace {

// The tests build a page with draw or fixture_cell, place the cursor, then send key scripts
// through press and read back page cells, the last frame or the undo count. Selection, clipboard,
// floating paste and cursor carry over from one press to the next within a test, so a later script
// starts where the earlier one left off and its expected coordinates depend on the moves before
// it.
class ClipboardTest : public MorvexTest {
protected:
    // Queues the script behind whatever is already waiting and runs the editor over it. Tests that
    // mix keys and pastes queue the first parts on the console themselves and let the last press
    // run them together.
    void press(const char* keys) {
        console->keys(keys);
        run_editor();
    }
    // Sets the position directly, without a key, so it neither plots nor extends a selection on
    // the way.
    void cursor_at(int x, int y) {
        editor.cursor_x = static_cast<int16_t>(x);
        editor.cursor_y = static_cast<int16_t>(y);
    }
    // Writes `rows` onto the current page from (x, y), in `attr`, with their line codes.
    void draw(int x, int y, std::initializer_list<const char*> rows, uint8_t attr = 0x1E) {
        for (const char* row : rows) {
            // A row ends at its first zero byte, so glyph 0 cannot be drawn this way.
            for (int i = 0; row[i]; ++i) {
                fixture_cell(x + i, y) = Cell{static_cast<uint8_t>(row[i]), attr};
            }
            ++y;
        }
        // Every draw restarts the history, so after several calls the baseline is the page with
        // all of them on it.
        settle_fixture();
    }
    // The history starts from the page as the fixture left it.
    static void settle_fixture() {
        // Needed after cells are set through fixture_cell: box glyphs join by their codes in this
        // map, and the history restart keeps the fixture out of the undo counts the tests compare.
        rebuild_line_draw_map();
        history_start();
    }
    // Characters only, as raw code page bytes; attributes have to be checked separately through
    // page_cell.
    static std::string cells(int x, int y, int width) {
        std::string s;
        for (int i = 0; i < width; ++i) s += static_cast<char>(page_cell(x + i, y).ch);
        return s;
    }
};

TEST_F(ClipboardTest, ShiftCursorKeysSelectWithoutChangingOrRecordingAnything) {
    draw(10, 5, {"AB", "CD"});
    editor.draw_flag = 1;
    // One row more than the page gives the status line a place; it is then screen row page_rows,
    // read below.
    console->screen_rows = page_rows + 1;
    cursor_at(10, 5);
    // PgDn moves diagonally, down and right: the cursor goes (11,5), (11,6), (12,7), so the
    // rectangle from (10,5) is three by three.
    press("Shift-Right Shift-Down Shift-PgDn");
    ASSERT_TRUE(selection_active());
    const CellRect r = selection_rect();
    EXPECT_EQ(r.col, 10);
    EXPECT_EQ(r.row, 5);
    EXPECT_EQ(r.columns, 3);
    EXPECT_EQ(r.rows, 3);
    EXPECT_EQ(cells(10, 5, 3), "AB ") << "the draw flag plots nothing while selecting";
    EXPECT_EQ(history_undo_count(), 0);
    // Shown with foreground and background swapped, and its size on the status line.
    const Frame& f = console->last_frame();
    EXPECT_EQ(f.at(10, 5).ch, 'A');
    // 1Eh is foreground 6 with the intensity bit on background 1. Swapping the colours and leaving
    // the bit gives background 6 and foreground 1 + 8 = 9, hence 69h.
    EXPECT_EQ(f.at(10, 5).attr, 0x69) << "intensity stays with the foreground";
    EXPECT_EQ(f.at(9, 5).attr, 0x07);
    EXPECT_NE(f.row_text(page_rows).find("sel:3x3"), std::string::npos) << f.row_text(page_rows);

    editor.draw_flag = 0;
    // The key still does its own work: the cursor stood at column 12 and ends at 11.
    press("Left");
    EXPECT_FALSE(selection_active()) << "an unmodified key ends the selection";
    EXPECT_EQ(editor.cursor_x, 11);
}

TEST_F(ClipboardTest, CopyThenPasteOnAnotherPageKeepsCellsAndAttributes) {
    draw(10, 5, {"AB", "CD"});
    fixture_cell(11, 6).attr = 0x4F;
    // draw settled the page before the attribute changed, so the baseline is taken again.
    settle_fixture();
    cursor_at(10, 5);
    press("Shift-Right Shift-Down Ctrl-C");
    EXPECT_EQ(history_undo_count(), 0);
    // The copy leaves the cursor at (11,6); two steps right put the floating piece's top left
    // corner at (13,6), and Up then moves it to row 5 before the stamp.
    press("p 1 Right Right Ctrl-V");
    EXPECT_EQ(history_undo_count(), 0);
    EXPECT_EQ(editor.current_page, 1);
    EXPECT_TRUE(clipboard_floating());
    EXPECT_EQ(cells(13, 6, 2), "  ") << "nothing is written while it floats";
    EXPECT_EQ(console->last_frame().at(13, 6).ch, 'A') << "the view shows it at the cursor";
    press("Up Enter");
    EXPECT_FALSE(clipboard_floating());
    EXPECT_EQ(cells(13, 5, 2), "AB");
    EXPECT_EQ(cells(13, 6, 2), "CD");
    EXPECT_EQ(page_cell(13, 5).attr, 0x1E);
    EXPECT_EQ(page_cell(14, 6).attr, 0x4F);
    EXPECT_EQ(history_undo_count(), 1) << "the stamp is one step";
    // The copy went to the terminal's clipboard as coloured UTF-8 lines.
    ASSERT_EQ(console->clipboard_texts.size(), 1u);
    EXPECT_NE(console->clipboard_texts[0].find("AB"), std::string::npos);
    EXPECT_NE(console->clipboard_texts[0].find("\x1b["), std::string::npos);
    // The page it came from is as it was.
    press("p 0");
    EXPECT_EQ(cells(10, 5, 2), "AB");
}

// On a tall canvas a selection reaches below the text mode's 25 rows, and the cells'
// colours past the 16 go with a copy, a flip and a stamp.
TEST_F(ClipboardTest, ACanvasSelectionBelowRow25CarriesExtendedColours) {
    document_set_page_size(0, 80, 200);
    const CellColours teal{colour_rgb(0x008080), colour_256(17)};
    // Cells are indexed row by row, 80 to a row, so this is column 10 of row 120. Only the first
    // of the two cells has extended colours, which lets the flip show whether they travel with
    // their cell.
    document_put_cell(80 * 120 + 10, Cell{'A', 0x03}, teal);
    document_put_cell(80 * 120 + 11, Cell{'B', 0x07});
    settle_fixture();
    cursor_at(10, 120);
    press("Shift-Right Ctrl-C");
    const CellRect r = selection_rect();
    EXPECT_EQ(r.row, 120) << "not held to the text mode's last row";
    cursor_at(20, 150);
    press("Ctrl-V");
    ASSERT_TRUE(clipboard_floating());
    clipboard_turn(ClipboardTurn::flip_horizontal);
    press("Enter");
    EXPECT_EQ(cells(20, 150, 2), "BA");
    // After the flip A is the right-hand cell, so its colours belong at column 21 and column 20
    // has none.
    EXPECT_EQ(document_colours(0, 80 * 150 + 21), teal);
    EXPECT_TRUE(document_colours(0, 80 * 150 + 20).empty());
    press("Ctrl-Z");
    EXPECT_TRUE(document_colours(0, 80 * 150 + 21).empty());
}

TEST_F(ClipboardTest, EscapeLeavesAFloatingPasteAndWritesNothing) {
    draw(10, 5, {"AB"});
    cursor_at(10, 5);
    // The cursor is at (11,6) when the paste floats. If Enter still stamped it, A would land
    // there, in the second of the two cells checked.
    press("Shift-Right Ctrl-C Down Ctrl-V Esc Enter");
    EXPECT_FALSE(clipboard_floating());
    EXPECT_EQ(cells(10, 6, 2), "  ");
}

TEST_F(ClipboardTest, TransparentPasteLeavesThePageUnderItsSpaces) {
    draw(10, 5, {"A B"});
    draw(10, 8, {"xyz"}, 0x07);
    cursor_at(10, 5);
    // Two selecting steps end at column 12; Down*3 and two steps left bring the piece exactly over
    // xyz, with its space on y.
    press("Shift-Right Shift-Right Ctrl-C Down*3 Left Left Ctrl-V Alt-t");
    EXPECT_EQ(console->last_frame().row_text(8).substr(10, 3), "AyB") << "the view shows the page through it";
    press("Enter");
    EXPECT_EQ(cells(10, 8, 3), "AyB");
    EXPECT_EQ(page_cell(11, 8).attr, 0x07);
    // Transparency outlives the stamp, so the second Alt-t switches it off and the space now
    // overwrites y.
    press("Ctrl-V Alt-t Enter");
    EXPECT_EQ(cells(10, 8, 3), "A B") << "opaque again";
}

TEST_F(ClipboardTest, FlipsAndTheTurnMirrorBoxAndHalfBlockGlyphs) {
    // ┌─╖
    // ▌▀▄
    const uint8_t top[] = {0xDA, 0xC4, 0xB7}, bottom[] = {0xDD, 0xDF, 0xDC};
    for (int i = 0; i < 3; ++i) {
        fixture_cell(10 + i, 5) = Cell{top[i], 0x07};
        fixture_cell(10 + i, 6) = Cell{bottom[i], 0x07};
    }
    settle_fixture();
    struct Case {
        const char* keys;
        uint8_t top[3], bottom[3];
    };
    // A flip reverses the order of the cells and also mirrors each glyph: Alt-h moves ╖ to the
    // left end and makes it ╓. Alt-r gives what both flips together give, and Alt-h twice gives
    // the piece back.
    const Case cases[] = {
        {"Alt-h", {0xD6, 0xC4, 0xBF}, {0xDC, 0xDF, 0xDE}},  // ╓─┐ ▄▀▐
        {"Alt-v", {0xDD, 0xDC, 0xDF}, {0xC0, 0xC4, 0xBD}},  // ▌▄▀ └─╜
        {"Alt-r", {0xDF, 0xDC, 0xDE}, {0xD3, 0xC4, 0xD9}},  // ▀▄▐ ╙─┘
        {"Alt-h Alt-h", {0xDA, 0xC4, 0xB7}, {0xDD, 0xDF, 0xDC}},
    };
    cursor_at(10, 5);
    press("Shift-Right Shift-Right Shift-Down Ctrl-C");
    for (const Case& c : cases) {
        cursor_at(20, 10);
        console->keys("Ctrl-V");
        console->keys(c.keys);
        press("Enter");
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(page_cell(20 + i, 10).ch, c.top[i]) << c.keys << " top " << i;
            EXPECT_EQ(page_cell(20 + i, 11).ch, c.bottom[i]) << c.keys << " bottom " << i;
        }
        // The clipboard keeps its turn; put it back the way it was.
        press("Ctrl-V");
        // Each of these key sequences undoes itself when repeated, so the next case starts from
        // the piece as copied. Esc drops the paste without writing but keeps the turn.
        console->keys(c.keys);
        press("Esc");
    }
}

TEST_F(ClipboardTest, EveryGlyphMirrorsBackToItselfAndBoxGlyphsStayBoxGlyphs) {
    // The counter is an int because a uint8_t could never reach 256 and the loop would not end.
    for (int ch = 0; ch < 256; ++ch)
        for (MirrorAxis axis : {MirrorAxis::horizontal, MirrorAxis::vertical}) {
            const uint8_t once = mirror_glyph(static_cast<uint8_t>(ch), axis);
            EXPECT_EQ(mirror_glyph(once, axis), ch) << ch;
            if (ch >= 0xB3 && ch <= 0xDA) {
                EXPECT_TRUE(once >= 0xB3 && once <= 0xDA) << ch;
                // The glyph mirror and the line code mirror have to agree, or a flipped piece
                // would join with the wrong arms. The table starts at B3h: C9h reads entry 22 and
                // its mirror BBh entry 8.
                EXPECT_EQ(line_code_for_glyph[once - 0xB3],
                          mirror_line_code(line_code_for_glyph[ch - 0xB3], axis))
                    << ch;
            }
        }
    EXPECT_EQ(mirror_glyph(0xC9, MirrorAxis::horizontal), 0xBB);  // ╔ ╗
    EXPECT_EQ(mirror_glyph(0xD5, MirrorAxis::vertical), 0xD4);    // ╒ ╘
    EXPECT_EQ(mirror_glyph('/', MirrorAxis::vertical), '\\');
}

TEST_F(ClipboardTest, StampedBoxLinesJoinTheLinesOfThePage) {
    // A single vertical line down column 20 and a double one down column 30; the
    // clipboard holds a horizontal line of each kind.
    for (int y = 4; y <= 6; ++y)
        fixture_cell(20, y) = Cell{0xB3, 0x07}, fixture_cell(30, y) = Cell{0xBA, 0x07};
    fixture_cell(50, 5) = Cell{0xC4, 0x07};
    fixture_cell(51, 5) = Cell{0xC4, 0x07};
    fixture_cell(50, 6) = Cell{0xCD, 0x07};
    fixture_cell(51, 6) = Cell{0xCD, 0x07};
    settle_fixture();
    cursor_at(50, 5);
    press("Shift-Right Ctrl-C");
    cursor_at(21, 5);
    // The piece covers columns 21 and 22, so its left end touches the vertical line at column 20
    // in row 5 only; row 4 stays as it was.
    press("Ctrl-V Enter");
    EXPECT_EQ(page_cell(20, 5).ch, 0xC3) << "│ takes the line's arm: ├";
    EXPECT_EQ(page_cell(20, 4).ch, 0xB3);
    // The line stamped to the left of a double line: ╢ on the page's side.
    cursor_at(50, 6);
    press("Shift-Right Ctrl-C");
    cursor_at(28, 6);
    // Columns 28 and 29 are covered this time, which brings the double line up to column 30 from
    // the left.
    press("Ctrl-V Enter");
    EXPECT_EQ(page_cell(30, 6).ch, 0xB9) << "║ with a double arm to the left: ╣";
    // A line end stamped against a plain letter leaves it alone.
    fixture_cell(39, 8) = Cell{'A', 0x07};
    rebuild_line_draw_map();
    cursor_at(40, 8);
    // The clipboard still holds the double line; it lands at columns 40 and 41, right beside the
    // letter.
    press("Ctrl-V Enter");
    EXPECT_EQ(page_cell(39, 8).ch, 'A');
}

TEST_F(ClipboardTest, CutAndItsStampAreOneUndoStep) {
    draw(10, 5, {"AB"});
    editor.colour = 0x30;
    cursor_at(10, 5);
    press("Shift-Right Ctrl-X");
    EXPECT_EQ(cells(10, 5, 2), "  ");
    EXPECT_EQ(page_cell(10, 5).attr, 0x30) << "blanks in the current colour";
    // The cut leaves the cursor at (11,5), so two steps down and one right stamp at (12,7).
    press("Down Down Ctrl-V Right Enter");
    EXPECT_EQ(cells(12, 7, 2), "AB");
    EXPECT_EQ(history_undo_count(), 1);
    press("Ctrl-Z");
    EXPECT_EQ(cells(10, 5, 2), "AB");
    EXPECT_EQ(cells(12, 7, 2), "  ");
    // A second stamp of the same clipboard is a step of its own.
    press("Ctrl-Y Down Ctrl-V Enter");
    EXPECT_EQ(history_undo_count(), 2);
}

TEST_F(ClipboardTest, AltMLiftsTheSelectionToMoveItInOneStep) {
    draw(10, 5, {"AB", "CD"});
    cursor_at(11, 6);
    // Home moves up and left, so this selection is made backwards, from its bottom right corner to
    // (10,5).
    press("Shift-Home Alt-m");
    ASSERT_TRUE(clipboard_floating());
    EXPECT_EQ(editor.cursor_x, 10);
    EXPECT_EQ(editor.cursor_y, 5);
    EXPECT_EQ(console->last_frame().at(10, 5).ch, 'A') << "it floats where it was";
    EXPECT_EQ(cells(10, 5, 2), "  ");
    press("Right*5 Down Enter");
    EXPECT_EQ(cells(15, 6, 2), "AB");
    EXPECT_EQ(cells(15, 7, 2), "CD");
    EXPECT_EQ(history_undo_count(), 1);
    press("Ctrl-Z");
    EXPECT_EQ(cells(10, 5, 2), "AB");
    EXPECT_EQ(cells(15, 6, 2), "  ");
}

TEST_F(ClipboardTest, DeleteBlanksAndCtrlFFillsTheSelection) {
    draw(10, 5, {"ABC", "DEF"});
    editor.colour = 0x2A;
    editor.symbol = 0xB1;
    cursor_at(10, 5);
    press("Shift-Right Del");
    EXPECT_EQ(cells(10, 5, 3), "  C");
    EXPECT_EQ(page_cell(11, 5).attr, 0x2A);
    EXPECT_FALSE(selection_active());
    press("Del");
    EXPECT_EQ(cells(11, 5, 2), " C") << "Delete without a selection does nothing";
    // The cursor is still at (11,5) after the first Delete, so the fill covers columns 11 and 12
    // of rows 5 and 6.
    press("Shift-Down Shift-Right Ctrl-F");
    EXPECT_EQ(cells(11, 5, 2), "\xB1\xB1");
    EXPECT_EQ(cells(11, 6, 2), "\xB1\xB1");
    EXPECT_EQ(page_cell(12, 6).attr, 0x2A);
    // One step for the Delete that had a selection and one for the fill; the Delete without a
    // selection recorded nothing.
    EXPECT_EQ(history_undo_count(), 2);
}

TEST_F(ClipboardTest, BracketedPasteOfUtf8ArtFloatsWithItsColours) {
    cursor_at(5, 3);
    console->paste("\x1b[31m█▀\x1b[0m\r\x1b[44m ▄\x1b[0m\r");
    press("Right");
    ASSERT_TRUE(clipboard_floating());
    EXPECT_EQ(clipboard().columns, 2);
    // The carriage return after the last line does not add a third, empty row.
    EXPECT_EQ(clipboard().rows, 2);
    EXPECT_EQ(page_cell(6, 3).ch, ' ') << "a paste is not typed";
    press("Enter");
    EXPECT_EQ(page_cell(6, 3).ch, glyph::full_block);
    EXPECT_EQ(page_cell(7, 3).ch, glyph::upper_half);
    // ANSI numbers red 1 and blue 4, the PC attribute the other way round: 31 becomes foreground 4
    // here, and 44 becomes background 1, or 10h, below.
    EXPECT_EQ(page_cell(6, 3).attr, 0x04);
    EXPECT_EQ(page_cell(7, 4).ch, glyph::lower_half);
    EXPECT_EQ(page_cell(7, 4).attr & 0xF0, 0x10);
}

// Colours past the 16 come in with a pasted piece and go out with a copy.
TEST_F(ClipboardTest, PastedAndCopiedTextKeepsColoursPastThe16) {
    cursor_at(5, 3);
    console->paste("\x1b[38;2;0;128;128m\xe2\x96\x88\x1b[48;5;52mA\x1b[0m\r");
    press("Right Enter");
    EXPECT_EQ(document_colours(0, 80 * 3 + 6), (CellColours{colour_rgb(0x008080), colour_none}));
    // The text has no reset between the two characters, so A keeps the foreground set for the
    // block and adds its own background.
    EXPECT_EQ(document_colours(0, 80 * 3 + 7), (CellColours{colour_rgb(0x008080), colour_256(52)}));
    cursor_at(6, 3);
    press("Shift-Right Ctrl-C");
    // The paste and its stamp send nothing to the terminal's clipboard; the single text is from
    // Ctrl-C.
    ASSERT_EQ(console->clipboard_texts.size(), 1u);
    EXPECT_NE(console->clipboard_texts[0].find("38;2;0;128;128"), std::string::npos)
        << console->clipboard_texts[0];
    EXPECT_NE(console->clipboard_texts[0].find("48;5;52"), std::string::npos) << console->clipboard_texts[0];
}

TEST_F(ClipboardTest, PasteIntoAnOpenEntryTypesItsText) {
    cursor_at(5, 3);
    console->keys("x");
    // Queued after the key that opens the entry, so the text finds it open. With no entry open a
    // paste floats instead.
    console->paste("hi");
    press("Enter");
    EXPECT_EQ(cells(5, 3, 2), "hi");
    EXPECT_FALSE(clipboard_floating());
}

TEST_F(ClipboardTest, MouseDragWithAltSelectsAndAClickStampsAFloatingPaste) {
    draw(10, 5, {"AB", "CD"});
    press("Alt-Click:10,5 Alt-Drag:11,6 Ctrl-C");
    ASSERT_TRUE(selection_active());
    EXPECT_EQ(selection_rect().columns, 2);
    EXPECT_EQ(selection_rect().rows, 2);
    // The floating piece follows the drag and is stamped where the button is released, (31,12),
    // not where it was pressed, so (30,10) stays blank.
    press("Ctrl-V Click:30,10 Drag:31,12 Release:31,12");
    EXPECT_FALSE(clipboard_floating());
    EXPECT_EQ(cells(31, 12, 2), "AB");
    EXPECT_EQ(cells(31, 13, 2), "CD");
    EXPECT_EQ(cells(30, 10, 2), "  ");
    press("MClick:0,0 Drag:0,0");
    EXPECT_TRUE(selection_active()) << "the middle button selects too";
}

}  // namespace
