// The view: the window of the screen onto the current page. It follows the editor's
// cursor, paints the page under display memory's windows, draws what the editor
// shows over the page while it waits for a key (the half-block cursor, the area
// markers), and a status line on a terminal with a row to spare. None of it ever
// enters the page.
#pragma once

#include <array>
#include <cstdint>

#include "console/display.hpp"
#include "model/sauce.hpp"
#include "model/state.hpp"

// The top left page cell that the screen's top left shows.
struct ViewOrigin {
    int col = 0, row = 0;
};
ViewOrigin view_origin();

// The page cell under a screen cell of the text mode (which may lie off the page).
CellPosition view_cell_at(int screen_col, int screen_row);

// Puts the shown cursor on a page cell; the view scrolls to keep it in sight.
void view_place_cursor(int col, int row);

// Moves the view by whole cells, as the wheel does; the next frame keeps the cursor
// in sight again only when it moves.
void view_scroll(int columns, int rows);

// The rows of the page that the screen shows at a time (for paging keys).
int view_rows();

// While set, the view draws the editor's cursor and markers over the page.
void view_show_editor_marks(bool on);

// A selection from the page cell `anchor` to the cursor's cell, drawn with its colours
// inverted while the editor waits, its size on the status line; none unless `on`.
void view_show_selection(bool on, CellPosition anchor);

// A paste floating over the page with its top left at the cursor's cell, while the
// editor waits: `columns` x `rows` cells, row by row. Transparent, its spaces show
// the page under them. No cells: none.
struct ViewFloating {
    const Cell* cells = nullptr;
    int columns = 0, rows = 0;
    bool transparent = false;
};
void view_show_floating(const ViewFloating& floating);

// Where the status line learns whether a page differs from its file.
void view_set_unsaved_source(bool (*page_unsaved)(int page));
// Where it learns the ten glyphs of the F-key character set in use.
void view_set_character_set_source(std::array<uint8_t, 10> (*glyphs)());

// Paints the view into a screen image of the console.
void view_paint(ScreenImage& image, int columns, int rows);
// Makes view_paint the console's view painter (at start).
void view_install();

// The view back at the top left of page 0 (tests).
void view_reset();
