// The view: the screen composed of the page, what the editor shows over it, the
// windows over both, and the status line of a terminal with a row to spare.
#include "view/view.hpp"

#include "../support.hpp"
#include "model/history.hpp"
#include "ui/window.hpp"

namespace {

class ViewTest : public MorvexTest {
protected:
    ScreenImage screen(int columns, int rows) {
        ScreenImage image;
        console_compose(image, columns, rows);
        return image;
    }
    static std::string row_text(const ScreenImage& image, int row) {
        std::string text;
        for (int col = 0; col < image.columns; ++col) text += static_cast<char>(image.at(col, row).ch);
        return text;
    }
};

// At 80 x 25 the screen is the page and nothing more; a taller terminal adds the
// status line below it, and a wider one leaves the rest to the border.
TEST_F(ViewTest, TheScreenIsThePageWithAStatusLineOnlyWhenThereIsARowToSpare) {
    fixture_cell(79, 24) = Cell{'z', 0x1E};
    const ScreenImage page_sized = screen(80, 25);
    EXPECT_EQ(page_sized.columns, 80);
    EXPECT_EQ(page_sized.rows, 25);
    EXPECT_EQ(page_sized.at(79, 24).ch, 'z');

    editor.colour = 0x4E;
    editor.symbol = 0xDB;
    editor.draw_flag = 1;
    editor.cursor_x = 12, editor.cursor_y = 3;
    const ScreenImage tall = screen(200, 60);
    EXPECT_EQ(tall.columns, 80);
    ASSERT_EQ(tall.rows, 26);
    const std::string status = row_text(tall, 25);
    EXPECT_EQ(status.rfind(" p0  12,3  80x25  4E ", 0), 0u) << status;
    EXPECT_NE(status.find(" draw "), std::string::npos) << status;
    EXPECT_NE(status.find("MORVEX.SCN (Normal)"), std::string::npos) << status;
    const size_t symbol = status.find("4E ") + 3;
    EXPECT_EQ(tall.at(static_cast<int>(symbol), 25).ch, 0xDB);
    EXPECT_EQ(tall.at(static_cast<int>(symbol), 25).attr, 0x4E);
}

// A window covers the page only where it stands, and only until it closes; the page
// itself never holds it.
TEST_F(ViewTest, WindowsCoverThePageWithoutWritingIt) {
    for (int i = 0; i < 2000; ++i) fixture_cell(i) = Cell{'.', 0x07};
    open_window(10, 5, 20, 3, 0x1F, framed_window, " T ");
    const ScreenImage covered = screen(80, 25);
    EXPECT_EQ(covered.at(10, 5).attr, 0x1F);
    EXPECT_EQ(covered.at(9, 4).ch, 0xC9);  // the frame's corner
    EXPECT_EQ(covered.at(8, 4).ch, '.');
    EXPECT_EQ(page_cell(10, 5).ch, '.');
    close_window();
    EXPECT_EQ(screen(80, 25).at(10, 5).ch, '.');
}

// A page in an Amiga font is shown in ISO 8859-1: its cells, never a window over them,
// the status line or the editor's own half-block cursor. A page in a font of its own
// says on the status line that the terminal shows CP437 instead.
TEST_F(ViewTest, APageFontChoosesItsGlyphsAndTheStatusLineSaysWhatIsShown) {
    const auto latin1 = [](const ScreenImage& image, int col, int row) {
        return !image.latin1.empty() && image.latin1[static_cast<size_t>(row) * image.columns + col] != 0;
    };
    const auto says_cp437 = [this](const ScreenImage& image) {
        return row_text(image, 25).find("font shown as CP437") != std::string::npos;
    };

    const ScreenImage plain = screen(80, 26);
    EXPECT_TRUE(plain.latin1.empty());
    EXPECT_FALSE(says_cp437(plain));

    page_record(0).sauce.font = "Amiga Topaz 1";
    open_window(10, 5, 20, 3, 0x1F, framed_window, " T ");
    const ScreenImage amiga = screen(80, 26);
    EXPECT_TRUE(latin1(amiga, 0, 0));
    EXPECT_TRUE(latin1(amiga, 79, 24));
    EXPECT_FALSE(latin1(amiga, 10, 5));
    EXPECT_FALSE(latin1(amiga, 0, 25));
    EXPECT_FALSE(says_cp437(amiga));
    close_window();
    editor.half_block_mode = 1;
    editor.cursor_x = 3, editor.cursor_y = 4;  // cell 3, 2
    view_show_editor_marks(true);
    const ScreenImage marked = screen(80, 26);
    EXPECT_FALSE(latin1(marked, 3, 2));
    EXPECT_TRUE(latin1(marked, 4, 2));
    view_show_editor_marks(false);
    editor.half_block_mode = 0;

    page_record(0).sauce.font = "IBM VGA 850";
    const ScreenImage own = screen(80, 26);
    EXPECT_TRUE(own.latin1.empty());
    EXPECT_TRUE(says_cp437(own));
}

// The half-block cursor and the area markers are the view's: the frame shows them
// while the editor waits, the page and its line codes never hold them.
TEST_F(ViewTest, EditorMarksAreDrawnOverThePageOnly) {
    fixture_cell(40, 12) = Cell{0xB3, 0x07};
    set_line_code(12 * 80 + 40, 0xB3);
    editor.half_block_mode = 1;
    editor.plot_rows = 50;
    editor.cursor_y = 24;
    area_operation.anchor_count = 1;
    area_operation.initial_steps = 2;
    area_operation.second_anchor = AreaAnchor{5, 4, 0, 0};
    view_show_editor_marks(true);
    const ScreenImage marked = screen(80, 25);
    view_show_editor_marks(false);
    EXPECT_EQ(marked.at(40, 12).ch, 0xDC);
    EXPECT_EQ(marked.at(5, 2).ch, 'X');
    EXPECT_EQ(page_cell(40, 12).ch, 0xB3);
    EXPECT_EQ(line_draw_map[12 * 80 + 40], 36);
    EXPECT_EQ(screen(80, 25).at(40, 12).ch, 0xB3);
}

// The page's extended colours go with its cells to the screen, where the view shows
// them: scrolled with the canvas, swapped inside the selection, dropped under a
// window and a mark; the status line's symbol shows the pen's. A page of the 16 has
// none to look at.
TEST_F(ViewTest, ThePagesExtendedColoursGoWithItsCellsToTheScreen) {
    const auto colours_at = [](const ScreenImage& image, int col, int row) {
        return image.colours.empty() ? CellColours{}
                                     : image.colours[static_cast<size_t>(row) * image.columns + col];
    };
    EXPECT_TRUE(screen(80, 26).colours.empty());

    const CellColours teal{colour_rgb(0x008080), colour_256(52)};
    document_set_page_size(0, 100, 30);
    document_put_colours(28 * 100 + 90, teal);
    document_put_colours(2 * 100 + 3, teal);
    view_place_cursor(90, 28);
    const ScreenImage scrolled = screen(80, 26);  // the view starts at column 11, row 4
    EXPECT_EQ(colours_at(scrolled, 79, 24), teal);
    EXPECT_EQ(colours_at(scrolled, 78, 24), CellColours{});
    EXPECT_EQ(colours_at(scrolled, 0, 25), CellColours{}) << "the status line is the editor's";

    view_reset();
    view_place_cursor(0, 0);
    editor.cursor_x = 3,
    editor.cursor_y = 4;  // the selection reaches cell 3, 2; in half rows the cursor is on it
    view_show_selection(true, CellPosition{2, 1});
    view_show_editor_marks(true);
    const ScreenImage selected = screen(80, 26);
    EXPECT_EQ(colours_at(selected, 3, 2), (CellColours{teal.bg, teal.fg}));
    editor.half_block_mode = 1;
    EXPECT_EQ(colours_at(screen(80, 26), 3, 2), CellColours{}) << "the cursor shows in the 16";
    editor.half_block_mode = 0;
    view_show_selection(false, CellPosition{0, 0});
    view_show_editor_marks(false);

    open_window(2, 1, 10, 4, 0x1F, framed_window, nullptr);
    EXPECT_EQ(colours_at(screen(80, 26), 3, 2), CellColours{});
    close_window();
    EXPECT_EQ(colours_at(screen(80, 26), 3, 2), teal);

    editor.pen_colours = CellColours{colour_256(30), colour_none};
    const ScreenImage status = screen(80, 26);
    const size_t symbol = row_text(status, 25).find(" 07 ") + 4;
    EXPECT_EQ(colours_at(status, static_cast<int>(symbol), 25), editor.pen_colours);

    // A window's own cells show the colours it gives them while they cover the page.
    open_window(40, 10, 4, 1, 0x1F, framed_window, nullptr);
    console_set_cell_colours(&window_cell(1, 0), teal);
    EXPECT_EQ(colours_at(screen(80, 26), 41, 10), teal);
    close_window();
    EXPECT_EQ(colours_at(screen(80, 26), 41, 10), CellColours{}) << "uncovered, the page shows";
    console_clear_cell_colours();
}

// A page's palette says only how its file numbered the colours: its attributes are the
// PC's 16, and only the cells' own colours go to the screen beside them.
TEST_F(ViewTest, APagesPaletteLeavesItsAttributesThePCs) {
    PagePalette palette;
    palette.present = true;
    for (int i = 0; i < 16; ++i) palette.rgb[i] = 0x010101u * static_cast<uint32_t>(i + 1);
    document_set_page_palette(0, palette);
    document_put_cell(5, Cell{'A', 0x13});
    EXPECT_TRUE(screen(80, 25).colours.empty());
    const CellColours teal{colour_rgb(0x008080), colour_none};
    document_put_cell(6, Cell{'B', 0x13}, teal);
    const ScreenImage image = screen(80, 25);
    ASSERT_FALSE(image.colours.empty());
    EXPECT_TRUE(image.colours[5].empty());
    EXPECT_EQ(image.colours[6], teal);
}

// The status line names the pen's colours past the 16 after the symbol, and leaves
// everything before them where it was.
TEST_F(ViewTest, TheStatusLineNamesThePensColours) {
    struct Case {
        CellColours pen;
        const char* text;
    } cases[] = {
        {{}, " p0  40,12  80x25  07    MORVEX.SCN"},
        {{colour_256(30), colour_none}, " p0  40,12  80x25  07   256:30  MORVEX.SCN"},
        {{colour_rgb(0x008080), colour_rgb(0)}, " p0  40,12  80x25  07   #008080/#000000  MORVEX.SCN"},
        {{colour_none, colour_256(52)}, " p0  40,12  80x25  07   -/256:52  MORVEX.SCN"},
    };
    for (const Case& c : cases) {
        editor.pen_colours = c.pen;
        const std::string status = row_text(screen(80, 26), 25);
        EXPECT_EQ(status.substr(0, std::string(c.text).size()), c.text);
    }
}

}  // namespace

namespace {

// Start-up clears the screen to the blank page itself, so that files loaded from the
// command line show at once, under the recovery question too.
TEST_F(ViewTest, PagesLoadedAtStartShowThroughTheClearedScreen) {
    start_up(true);
    fixture_cell(3, 2) = Cell{'L', 0x1E};
    EXPECT_EQ(screen(80, 25).at(3, 2).ch, 'L');
}

}  // namespace

namespace {

// The view's scroll rules on a canvas larger than the screen: it follows the cursor
// past each edge by as little as it must, stays inside the canvas, and pages by the
// rows it shows.
TEST_F(ViewTest, TheViewFollowsTheCursorAndStaysOnTheCanvas) {
    document_set_page_size(0, 120, 300);
    struct Case {
        const char* name;
        int col, row;   // where the cursor goes, in cells
        int left, top;  // where the view then starts
    } cases[] = {
        {"at the top left", 0, 0, 0, 0},           {"inside the view", 70, 20, 0, 0},
        {"one past the bottom", 70, 25, 0, 1},     {"one past the right edge", 80, 25, 1, 1},
        {"back to the top left", 0, 0, 0, 0},      {"the last row", 5, 299, 0, 275},
        {"the last cell", 119, 299, 40, 275},      {"up inside the view", 119, 280, 40, 275},
        {"one above the view", 119, 274, 40, 274},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view_place_cursor(c.col, c.row);
        const ScreenImage image = screen(80, 25);
        EXPECT_EQ(view_origin().col, c.left);
        EXPECT_EQ(view_origin().row, c.top);
        EXPECT_EQ(image.cursor_col, c.col - c.left);
        EXPECT_EQ(image.cursor_row, c.row - c.top);
    }
    // A terminal taller than the canvas shows all of it from the top, the status
    // line below.
    document_set_page_size(0, 120, 30);
    view_place_cursor(0, 29);
    const ScreenImage tall = screen(200, 60);
    EXPECT_EQ(view_origin().row, 0);
    EXPECT_EQ(tall.columns, 120);
    EXPECT_EQ(tall.rows, 31);
}

// A terminal made smaller or larger with the cursor where it is keeps the cursor in
// the view, which moves only as far as it must.
TEST_F(ViewTest, ATerminalOfAnotherSizeKeepsTheCursorInView) {
    document_set_page_size(0, 300, 200);
    view_place_cursor(250, 150);
    struct Case {
        int columns, rows;  // the terminal
        int left, top;      // where the view then starts
    } cases[] = {
        {200, 60, 51, 92},                        // 59 rows above the status line
        {80, 25, 171, 126}, {200, 60, 100, 126},  // as far right as the canvas goes
        {300, 201, 0, 0},                         // the whole canvas
        {80, 25, 171, 126},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        const ScreenImage image = screen(c.columns, c.rows);
        EXPECT_EQ(view_origin().col, c.left);
        EXPECT_EQ(view_origin().row, c.top);
        EXPECT_EQ(image.cursor_col, 250 - c.left);
        EXPECT_EQ(image.cursor_row, 150 - c.top);
    }
}

// Ctrl-PgDn and Ctrl-PgUp move the cursor and the view by the rows the view shows;
// the mouse reaches the page cell the view shows under it.
TEST_F(ViewTest, PagingKeysAndClicksGoThroughTheView) {
    document_set_page_size(0, 80, 200);
    console->keys("Ctrl-PgDn Ctrl-PgDn");
    run_editor();
    EXPECT_EQ(editor.cursor_y, 12 + 50);
    EXPECT_EQ(view_origin().row, 50);
    console->keys("Click:3,4 Ctrl-PgUp");
    run_editor();
    EXPECT_EQ(editor.cursor_x, 3);
    EXPECT_EQ(editor.cursor_y, 54 - 25);
    EXPECT_EQ(view_origin().row, 25);
}

// A size set with Alt-S is one step: the cells outside the new size go, and an undo
// brings back the page and its size.
TEST_F(ViewTest, ACanvasSizeIsAStepThatUndoes) {
    fixture_cell(79, 24) = Cell{'z', 0x1E};
    history_start();
    // Each field starts with the size the page has; Backspace takes it back.
    console->keys("Alt-s Bksp*2 100 Enter Bksp*2 400 Enter");
    run_editor();
    EXPECT_EQ(document_page_size(0).width, 100);
    EXPECT_EQ(document_page_size(0).height, 400);
    EXPECT_EQ(page_cell(79, 24).ch, 'z');
    EXPECT_EQ(page_cell(99, 399).ch, ' ');
    console->keys("Alt-s Bksp*3 60 Enter Bksp*3 10 Enter y");
    run_editor();
    EXPECT_EQ(document_page_size(0).width, 60);
    console->keys("Ctrl-Z");
    run_editor();
    EXPECT_EQ(document_page_size(0).width, 100);
    EXPECT_EQ(page_cell(79, 24).ch, 'z');
    console->keys("Ctrl-Z");
    run_editor();
    EXPECT_FALSE(document_page_size(0).canvas);
    EXPECT_EQ(page_cell(79, 24).ch, 'z');
}

}  // namespace

namespace {

// A page made smaller (a load of a page of the text mode onto a canvas, an undo of a
// larger size) leaves the cursor on its last row and column, never past them.
TEST_F(ViewTest, ASmallerPageKeepsTheCursorOnIt) {
    document_set_page_size(0, 120, 200);
    editor.cursor_x = 110;
    editor.cursor_y = 150;
    document_set_page_size(0, 80, 25);
    EXPECT_EQ(editor.cursor_x, 79);
    EXPECT_EQ(editor.cursor_y, 24);
}

}  // namespace
