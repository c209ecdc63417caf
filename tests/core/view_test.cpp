// The view: the screen composed of the page, what the editor shows over it, the
// windows over both, and the status line of a terminal with a row to spare.
#include "core/view.hpp"

#include "../support.hpp"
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
    const ScreenImage spec = screen(80, 25);
    EXPECT_EQ(spec.columns, 80);
    EXPECT_EQ(spec.rows, 25);
    EXPECT_EQ(spec.at(79, 24).ch, 'z');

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
