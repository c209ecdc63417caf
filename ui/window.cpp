// The popup window stack. Each window is drawn into display memory over the page on
// display and keeps a column-by-column copy of what it covers; its interior works like
// a small terminal with its own text cursor. A 40-column display is spread over 80
// columns while any window is open.
#include "ui/window.hpp"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "model/state.hpp"

// Windows are drawn on page 0 until a page is chosen.
static WindowStack initial_window_stack() {
    WindowStack s;
    s.window_page = display_memory.page(0);
    return s;
}
WindowStack window_stack = initial_window_stack();

namespace {

constexpr int max_windows = 10;
constexpr int screen_columns = 80;
constexpr int screen_cells = page_cells_of(screen_columns);

// Writes aimed outside the 80 x 25 screen land here, never in another page or
// outside display memory.
Cell off_screen_cell;

uint8_t off_screen_covered;

int window_page_number() {
    return static_cast<int>((window_stack.window_page - display_memory.cells) / (page_bytes / 2));
}

// Whether the document shows through a screen cell of the window page.
uint8_t& screen_covered(int col, int row) {
    const int index = row * screen_columns + col;
    if (index < 0 || index >= screen_cells) return off_screen_covered;
    return display_memory.covered_on(window_page_number())[index];
}

// Cell at a screen column and row of the window page; whatever is drawn there covers
// the document.
Cell& screen_cell(int col, int row) {
    const int index = row * screen_columns + col;
    if (index < 0 || index >= screen_cells) {
        off_screen_cell = Cell{glyph::space, 0x07};
        return off_screen_cell;
    }
    screen_covered(col, row) = 1;
    return window_stack.window_page[index];
}

Window& top_window() { return window_stack.windows[window_stack.top]; }

Cell& interior_cell(const Window& w, int col, int row) { return screen_cell(w.x + col, w.y + row); }

void place_text_cursor() {
    const Window& w = top_window();
    place_cursor(w.x + w.cursor_col, w.y + w.cursor_row);
}

// The rectangle a window and its frame cover, in interior coordinates.
struct Covered {
    int first_col, last_col, first_row, last_row;
    int cells() const {
        const int cols = last_col - first_col + 1, rows = last_row - first_row + 1;
        return cols > 0 && rows > 0 ? cols * rows : 0;
    }
};

Covered covered(const Window& w) {
    return {-w.left_border, w.width + w.right_border - 1, -w.top_border, w.height + w.bottom_border - 1};
}

// Visits the covered cells in save-buffer order: column by column, each from the top
// down, with whether the document showed through each before the window came.
template <typename F>
void for_each_covered(const Window& w, F&& visit) {
    const Covered c = covered(w);
    for (int col = c.first_col; col <= c.last_col; ++col)
        for (int row = c.first_row; row <= c.last_row; ++row) {
            uint8_t& shows_through = screen_covered(w.x + col, w.y + row);
            const uint8_t before = shows_through;
            visit(interior_cell(w, col, row), before, shows_through);
        }
}

void draw_frame(const Window& w) {
    for (int c = 0; c < w.width; ++c) {
        if (w.top_border) interior_cell(w, c, -1).ch = glyph::double_horizontal;
        if (w.bottom_border) interior_cell(w, c, w.height).ch = glyph::double_horizontal;
    }
    for (int r = 0; r < w.height; ++r) {
        if (w.left_border) interior_cell(w, -1, r).ch = glyph::double_vertical;
        if (w.right_border) interior_cell(w, w.width, r).ch = glyph::double_vertical;
    }
    if (w.top_border && w.left_border) interior_cell(w, -1, -1).ch = glyph::double_top_left;
    if (w.top_border && w.right_border) interior_cell(w, w.width, -1).ch = glyph::double_top_right;
    if (w.bottom_border && w.left_border) interior_cell(w, -1, w.height).ch = glyph::double_bottom_left;
    if (w.bottom_border && w.right_border)
        interior_cell(w, w.width, w.height).ch = glyph::double_bottom_right;
}

// The 40-column screen as it shows now is spread over the even columns of an
// 80-column screen, which covers the document until the last window closes.
void switch_to_80_columns() {
    const int page = window_page_number();
    std::memcpy(window_stack.mode_buffer, window_stack.window_page, sizeof window_stack.mode_buffer);
    std::memcpy(window_stack.mode_covered, display_memory.covered_on(page), sizeof window_stack.mode_covered);
    ScreenImage shown;
    console_compose(shown, 40, page_rows);
    set_text_mode_keeping_page(console_state.text_mode + 2);
    for (int row = 0; row < page_rows; ++row)
        for (int col = 0; col < 40; ++col) window_stack.window_page[row * 80 + 2 * col] = shown.at(col, row);
    window_stack.switched_to_80 = 1;
}

// The 40-column screen comes back as it was before the windows.
void switch_back_to_40_columns(int mode) {
    window_stack.switched_to_80 = 0;
    const int page = window_page_number();
    set_text_mode_keeping_page(mode - 2);
    std::memcpy(window_stack.window_page, window_stack.mode_buffer, sizeof window_stack.mode_buffer);
    std::memcpy(display_memory.covered_on(page), window_stack.mode_covered, sizeof window_stack.mode_covered);
}

// Interior rows 1.. move up one row; the last row's characters become spaces, its
// colours stay.
void scroll_up(const Window& w) {
    const int left = w.x + 1, top = w.y + 2, right = w.x + w.width, bottom = w.y + w.height;
    if (left >= 1 && right <= screen_columns && top >= 1 && bottom <= page_rows) {
        console_move_rect_on_page(window_page_number(), left, top, right, bottom, left, top - 1);
    } else {
        for (int r = 1; r < w.height; ++r)
            for (int c = 0; c < w.width; ++c) interior_cell(w, c, r - 1) = interior_cell(w, c, r);
    }
    for (int c = 0; c < w.width; ++c) interior_cell(w, c, w.height - 1).ch = glyph::space;
}

void line_feed() {
    Window& w = top_window();
    if (++w.cursor_row == w.height) {
        w.cursor_row = static_cast<int16_t>(w.height - 1);
        scroll_up(w);
    }
}

}  // namespace

void open_window(int x, int y, int width, int height, uint8_t attribute, int style, const char* title) {
    WindowStack& s = window_stack;
    if (s.top == -1) {
        // Windows are drawn over the page on display.
        s.window_page = display_memory.page(console_state.shown_page);
        s.saved_cursor_x = static_cast<uint8_t>(console_state.cursor_col[console_state.shown_page] + 1);
        s.saved_cursor_y = static_cast<uint8_t>(console_state.cursor_row[console_state.shown_page] + 1);
        s.saved_attribute = console_state.text_attribute;
        s.saved_cursor_in_view = console_state.cursor_in_view;
        if (console_state.text_mode <= 1) switch_to_80_columns();
    }
    // No dialog nests this deep; one that tried would overrun the stack's arrays.
    if (s.top + 1 >= max_windows) console_fatal_exit("MORVEX internal error: too many windows open\n", 1);

    ++s.top;
    Window& w = top_window();
    w.style = static_cast<uint8_t>(style);
    const bool framed = style == framed_window;
    w.top_border = framed && y >= 1;
    w.bottom_border = framed && y + height < page_rows;
    w.left_border = framed && x >= 1;
    w.right_border = framed && x + width < screen_columns;
    w.x = static_cast<int16_t>(x);
    w.y = static_cast<int16_t>(y);
    w.width = static_cast<int16_t>(width);
    w.height = static_cast<int16_t>(height);

    s.save_buffers[s.top].reset(new (std::nothrow) uint8_t[static_cast<size_t>(covered(w).cells()) * 3]);
    if (!s.save_buffers[s.top]) console_fatal_exit("Out of memory\n", 1);
    uint8_t* buffer = s.save_buffers[s.top].get();
    for_each_covered(w, [&](Cell& cell, uint8_t was_covered, uint8_t&) {
        *buffer++ = cell.ch;
        *buffer++ = cell.attr;
        *buffer++ = was_covered;
        cell = Cell{glyph::space, attribute};
    });
    draw_frame(w);

    w.attribute = attribute;
    console_set_text_attribute(attribute);
    w.cursor_col = w.cursor_row = 0;
    std::snprintf(w.title, sizeof w.title, "%s", title ? title : "");
    place_text_cursor();

    if (title) {
        const int length = static_cast<int>(std::strlen(w.title));
        const int col = length > w.width ? 0 : (w.width - length) / 2;
        window_gotoxy(col, w.top_border ? -1 : 1);
        window_printf("%s\n\n", w.title);
    }
}

// The record above the top still describes the window last closed at that level.
// A window that had no title (stored empty) comes back without one.
void reopen_window() {
    if (window_stack.top + 1 >= max_windows) return;
    const Window w = window_stack.windows[window_stack.top + 1];
    open_window(w.x, w.y, w.width, w.height, w.attribute, w.style, w.title[0] ? w.title : nullptr);
}

void close_window() {
    WindowStack& s = window_stack;
    if (s.top < 0) return;
    const int mode = console_state.text_mode;
    const Window& w = top_window();
    const uint8_t* buffer = s.save_buffers[s.top].get();
    for_each_covered(w, [&](Cell& cell, uint8_t, uint8_t& covers) {
        cell.ch = *buffer++;
        cell.attr = *buffer++;
        covers = *buffer++;
    });
    s.save_buffers[s.top].reset();
    --s.top;

    if (s.top == -1) {
        if (s.switched_to_80) switch_back_to_40_columns(mode);
        place_cursor(s.saved_cursor_x - 1, s.saved_cursor_y - 1);
        if (s.saved_cursor_in_view)
            console_set_view_cursor(console_state.view_cursor_col, console_state.view_cursor_row);
        console_set_text_attribute(s.saved_attribute);
    } else {
        console_set_text_attribute(top_window().attribute);
        place_text_cursor();
    }
}

void window_printf(const char* format, ...) {
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);  // longer output is cut at 255
    va_end(args);
    window_puts(buffer);
}

void window_puts(const char* text) {
    for (; *text; ++text) {
        if (*text == '\n') {
            window_putc(13);
            window_putc(10);
        } else {
            window_putc(static_cast<uint8_t>(*text));
        }
    }
}

// 10 and 13 swap their usual roles: 10 returns to column 0, 13 goes down a row.
void window_putc(int ch) {
    if (window_stack.top < 0) return;
    if (ch == 10) {
        top_window().cursor_col = 0;
    } else if (ch == 13) {
        line_feed();
    } else {
        window_put_cell(static_cast<uint8_t>(ch), console_state.text_attribute);
    }
    place_text_cursor();
}

// Wraps only when the cursor reaches the width exactly, so a cursor set beyond the
// right edge writes on past it.
void window_put_cell(uint8_t ch, uint8_t attribute) {
    if (window_stack.top < 0) return;
    Window& w = top_window();
    interior_cell(w, w.cursor_col, w.cursor_row) = Cell{ch, attribute};
    if (++w.cursor_col == w.width) {
        w.cursor_col = 0;
        line_feed();
    }
    place_text_cursor();
}

void window_gotoxy(int col, int row) {
    if (window_stack.top < 0) return;
    Window& w = top_window();
    w.cursor_col = static_cast<int16_t>(col);
    w.cursor_row = static_cast<int16_t>(row);
    place_text_cursor();
}

void clear_window() {
    if (window_stack.top < 0) return;
    const Window& w = top_window();
    for (int r = 0; r < w.height; ++r)
        for (int c = 0; c < w.width; ++c) interior_cell(w, c, r) = Cell{glyph::space, w.attribute};
    window_gotoxy(0, 0);
}

Cell& window_cell(int col, int row) {
    if (window_stack.top < 0) return screen_cell(-1, -1);
    return interior_cell(top_window(), col, row);
}

WindowSpot window_spot(int column, int row) {
    if (window_stack.top < 0) return {WindowPart::outside};
    const Window& w = top_window();
    const int col = column - w.x, r = row - w.y;
    if (col >= 0 && col < w.width && r >= 0 && r < w.height) return {WindowPart::interior, col, r};
    const bool on_frame = col >= -w.left_border && col < w.width + w.right_border && r >= -w.top_border &&
                          r < w.height + w.bottom_border;
    return {on_frame ? WindowPart::frame : WindowPart::outside};
}

void window_stack_reset() { window_stack = initial_window_stack(); }
