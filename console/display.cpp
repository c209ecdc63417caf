// Display memory and the console state, and the text console operations on them.
#include "console/display.hpp"

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

// Page contents live here and everything about how they are shown lives in console_state; the
// functions below change only these two, so nothing reaches a screen until a backend presents
// them.
DisplayMemory display_memory;
ConsoleState console_state;

int console_columns() { return columns_of_mode(console_state.text_mode); }

namespace {

ViewPainter view_painter = nullptr;
// The extended colours of display memory's cells, by the cell's place in it.
std::map<int, CellColours> cell_colours;

// A cleared page covers the document: what shows is the blank screen.
void clear_page(int page, uint8_t attr) {
    Cell* cells = display_memory.page(page);
    for (int i = 0; i < page_bytes / 2; ++i) cells[i] = Cell{0x20, attr};
    std::memset(display_memory.covered_on(page), 1, page_bytes / 2);
}

// What shows where no view is installed: a blank page of the text mode.
void paint_blank_view(ScreenImage& image) {
    image.columns = console_columns();
    image.rows = image.page_rows_shown = page_rows;
    image.cells.assign(static_cast<size_t>(image.columns) * image.rows, Cell{0x20, 0x07});
    image.latin1.clear();
    image.colours.clear();
}

// The extended colours of the shown page's covered cells over the image.
void compose_cell_colours(ScreenImage& image, int width, int height) {
    const int page = console_state.shown_page;
    const uint8_t* covered = display_memory.covered_on(page);
    for (const auto& [at, colours] : cell_colours) {
        const int index = at - page * (page_bytes / 2);
        if (index < 0 || index >= page_bytes / 2 || !covered[index]) continue;
        const int row = index / console_columns(), col = index % console_columns();
        if (row >= height || col >= width) continue;
        if (image.colours.empty()) image.colours.assign(image.cells.size(), CellColours{});
        image.colours[static_cast<size_t>(row) * image.columns + col] = colours;
    }
}

}  // namespace

void console_set_cell_colours(const Cell* cell, CellColours colours) {
    const auto at = static_cast<int>(cell - display_memory.cells);
    if (at < 0 || at >= display_bytes / 2) return;
    if (colours.empty())
        cell_colours.erase(at);
    else
        cell_colours[at] = colours;
}

void console_clear_cell_colours() { cell_colours.clear(); }

void console_set_text_mode(int mode) {
    console_state.text_mode = static_cast<uint8_t>(mode);
    // Must come before shown_page is set to 0: with page 2 shown, page 2 is blanked and page 0
    // appears with its old content.
    clear_page(console_state.shown_page, 0x07);
    console_state.shown_page = 0;
    console_state.bright_backgrounds = false;
    for (int p = 0; p < page_count; ++p) console_state.cursor_col[p] = console_state.cursor_row[p] = 0;
}

void console_set_text_attribute(uint8_t attr) { console_state.text_attribute = attr; }

void console_clear_screen() {
    clear_page(console_state.shown_page, console_state.text_attribute);
    console_set_cursor(console_state.shown_page, 0, 0);
}

// The mask wraps the number into the four pages, so 5 shows page 1.
void console_show_page(int page) { console_state.shown_page = static_cast<uint8_t>(page & 3); }

void console_set_cursor(int page, int col, int row) {
    console_state.cursor_col[page & 3] = static_cast<uint8_t>(col);
    console_state.cursor_row[page & 3] = static_cast<uint8_t>(row);
    console_state.cursor_in_view = false;
}

void console_set_view_cursor(int col, int row) {
    console_state.view_cursor_col = col;
    console_state.view_cursor_row = row;
    console_state.cursor_in_view = true;
}

void console_uncover_page(int page) { std::memset(display_memory.covered_on(page & 3), 0, page_bytes / 2); }

void console_set_view_painter(ViewPainter painter) { view_painter = painter; }

void console_compose(ScreenImage& image, int columns, int rows) {
    const int page = console_state.shown_page;
    image.cell_width = console_columns() == 40 ? 2 : 1;
    if (view_painter) {
        view_painter(image, columns, rows);
    } else {
        paint_blank_view(image);
    }
    if (!console_state.cursor_in_view || !view_painter) {
        image.cursor_col = console_state.cursor_col[page];
        image.cursor_row = console_state.cursor_row[page];
    }
    // Display memory covers the top left of the view, as wide as the text mode.
    const int width = std::min(console_columns(), image.columns);
    const int height = std::min(page_rows, image.rows);
    const Cell* cells = display_memory.page(page);
    const uint8_t* covered = display_memory.covered_on(page);
    // In the editor nothing covers the page: one look says so.
    if (!std::memchr(covered, 1, static_cast<size_t>(page_rows) * console_columns())) return;
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col) {
            const int index = row * console_columns() + col;
            if (!covered[index]) continue;
            image.at(col, row) = cells[index];
            const size_t at = static_cast<size_t>(row) * image.columns + col;
            if (!image.latin1.empty()) image.latin1[at] = 0;
            if (!image.colours.empty()) image.colours[at] = {};
        }
    compose_cell_colours(image, width, height);
}

void console_set_bright_backgrounds(bool on) { console_state.bright_backgrounds = on; }

void console_set_border(int colour) { console_state.border_colour = static_cast<uint8_t>(colour & 15); }

// Byte offset of a 1-based screen position on a page; rows are as wide as the text mode.
static int screen_offset(int col, int row) { return 2 * ((row - 1) * console_columns() + (col - 1)); }

void console_move_rect_on_page(int page, int left, int top, int right, int bottom, int dest_left,
                               int dest_top) {
    if (right < left || bottom < top) return;
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    // Copy out first so that overlapping rectangles move correctly.
    std::vector<uint8_t> temp(static_cast<size_t>(width * height * 2));
    uint8_t* base = display_memory.bytes() + (page & 3) * page_bytes;
    for (int r = 0; r < height; ++r)
        std::memcpy(&temp[r * width * 2], base + screen_offset(left, top + r), width * 2);
    for (int r = 0; r < height; ++r)
        std::memcpy(base + screen_offset(dest_left, dest_top + r), &temp[r * width * 2], width * 2);
    // What moves covers where it lands.
    uint8_t* covered = display_memory.covered_on(page);
    for (int r = 0; r < height; ++r)
        std::memset(covered + screen_offset(dest_left, dest_top + r) / 2, 1, width);
}

void display_reset() {
    for (int p = 0; p < page_count; ++p) {
        clear_page(p, 0x07);
        console_uncover_page(p);
    }
    cell_colours.clear();
    console_state = ConsoleState{};
}
