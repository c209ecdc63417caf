// The colour text display as MORVEX sees it: four pages of display memory and the
// console state (text mode, text attribute, cursors, shown page, blink, border).
// Display memory holds what the console draws over the document: windows, panels,
// messages. The document shows through every cell that nothing covers, through the
// view that the editor installs. Nothing here knows about terminals; a console
// backend shows the composed screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/cell_colours.hpp"

struct Cell {
    uint8_t ch;
    uint8_t attr;
};
static_assert(sizeof(Cell) == 2);

constexpr int page_bytes = 4096;  // a page's slot in display memory
constexpr int page_count = 4;
constexpr int display_bytes = page_bytes * page_count;

// A page is 25 rows of 80 or 40 cells. The buffers that hold a page (the restore
// copy, the line map, the file contents) are sized for 80 columns in either width.
constexpr int page_rows = 25;
constexpr int max_page_cells = 80 * page_rows;     // 2000 cells
constexpr int max_page_size = 2 * max_page_cells;  // 4000 bytes
// The cells and bytes a page of `width` columns fills.
constexpr int page_cells_of(int width) { return width * page_rows; }
constexpr int page_size_of(int width) { return 2 * page_cells_of(width); }
// Columns of a text mode: modes 0 and 1 have 40, modes 2 and 3 have 80.
constexpr int columns_of_mode(int mode) { return mode <= 1 ? 40 : 80; }

// Display memory: page k at byte k * 4096, cells row-major, character then attribute.
// Beside each cell, whether something covers the document there: a cell written by a
// window or cleared by the console is opaque until it is uncovered again.
struct DisplayMemory {
    // The display starts blank and clear: every page spaces in light grey on black,
    // covering nothing.
    DisplayMemory() {
        for (Cell& c : cells) c = Cell{0x20, 0x07};
        for (uint8_t& c : covered) c = 0;
    }
    Cell cells[display_bytes / 2];
    uint8_t covered[display_bytes / 2];
    uint8_t* bytes() { return reinterpret_cast<uint8_t*>(cells); }
    Cell* page(int k) { return cells + k * (page_bytes / 2); }
    uint8_t* covered_on(int k) { return covered + k * (page_bytes / 2); }
};
extern DisplayMemory display_memory;

struct ConsoleState {
    uint8_t text_mode = 3;                          // 0, 1: 40 columns; 2, 3: 80 columns
    uint8_t text_attribute = 0x07;                  // attribute for console output
    uint8_t cursor_col[page_count] = {0, 0, 0, 0};  // 0-based, per page
    uint8_t cursor_row[page_count] = {0, 0, 0, 0};
    uint8_t shown_page = 0;
    bool bright_backgrounds = false;  // bit 7 brightens the background instead of blinking
    uint8_t border_colour = 0;
    // The editor's cursor, in cells of the document, which the view turns into a
    // screen position; it holds from console_set_view_cursor until console_set_cursor.
    bool cursor_in_view = false;
    int view_cursor_col = 0, view_cursor_row = 0;
};
extern ConsoleState console_state;

// Columns of the current text mode.
int console_columns();

// Sets a text mode: clears the shown page to spaces in 07h, shows page 0 and turns
// blinking on. The other pages keep their content (they are the user's documents).
void console_set_text_mode(int mode);
void console_set_text_attribute(uint8_t attr);
// Clears the shown page to spaces in the current text attribute; cursor to the top left.
void console_clear_screen();
void console_show_page(int page);
// 0-based column and row of a page's cursor.
void console_set_cursor(int page, int col, int row);
// Puts the shown cursor on a cell of the document, wherever the view shows it.
void console_set_view_cursor(int col, int row);
// Blink off / bright backgrounds on (true), or blinking attributes (false).
void console_set_bright_backgrounds(bool on);
void console_set_border(int colour);

// Moves a rectangle (1-based inclusive screen coordinates) of a page; the window
// stack scrolls its windows on the page it draws on.
void console_move_rect_on_page(int page, int left, int top, int right, int bottom, int dest_left,
                               int dest_top);

// Lets the document show through every cell of a page again: the windows on it are
// closed and the editor has the whole screen.
void console_uncover_page(int page);

// What a backend shows: the view of the document with display memory's covered
// cells over it, in cells of the text mode, from the terminal's top left. The rest of
// the terminal shows the border colour.
struct ScreenImage {
    int columns = 80, rows = page_rows;  // the cells of the picture
    int cell_width = 1;                  // terminal columns a cell takes: 2 at 40 columns
    int page_rows_shown = page_rows;     // the rows that show the page and take clicks
    std::vector<Cell> cells;             // rows x columns
    // 1 for each cell whose glyph is ISO 8859-1's rather than CP437's (a page drawn in
    // an Amiga font), rows x columns; empty where every cell is CP437.
    std::vector<uint8_t> latin1;
    // The colours past the attribute's of each cell, rows x columns; empty where no
    // cell has any. Only the page's own cells carry them: what covers it has none.
    std::vector<CellColours> colours;
    int cursor_col = 0, cursor_row = 0;
    Cell& at(int col, int row) { return cells[static_cast<size_t>(row) * columns + col]; }
    const Cell& at(int col, int row) const { return cells[static_cast<size_t>(row) * columns + col]; }
};
// Paints the document into `image`, choosing its size for a terminal of `columns` x
// `rows` cells of the text mode, and places the cursor. The editor installs it.
using ViewPainter = void (*)(ScreenImage& image, int columns, int rows);
void console_set_view_painter(ViewPainter painter);
// The screen for a terminal of `columns` x `rows` text-mode cells: the view (blanks
// where none is installed), then every covered cell of the shown page over it.
void console_compose(ScreenImage& image, int columns, int rows);

// Colours past the attribute's for a cell of display memory that a window drew (a
// swatch of a palette), shown while the cell covers the document; until cleared.
void console_set_cell_colours(const Cell* cell, CellColours colours);
void console_clear_cell_colours();

// Returns display memory and the console state to their start values (tests).
void display_reset();
