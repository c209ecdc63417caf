// The popup window stack: windows drawn into display memory over the shown page, each
// keeping the screen cells it covers, with a small terminal-like text output inside.
#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "console/display.hpp"

struct Window {
    int16_t x = 0, y = 0, width = 0, height = 0;
    int16_t cursor_col = 0, cursor_row = 0;
    uint8_t attribute = 0;
    uint8_t style = 0;
    uint8_t top_border = 0, bottom_border = 0, left_border = 0, right_border = 0;
    char title[80] = "";
};

struct WindowStack {
    int16_t top = -1;
    Window windows[10];
    std::array<std::unique_ptr<uint8_t[]>, 10> save_buffers;  // what each window covers
    Cell* window_page = nullptr;                     // 25 rows of 80 cells; page 0 at start
    uint8_t saved_cursor_x = 0, saved_cursor_y = 0;  // 1-based, as the console reports
    uint8_t saved_attribute = 0;
    uint8_t switched_to_80 = 0;
    uint8_t saved_cursor_in_view = 0;                // the editor had the cursor
    uint8_t mode_buffer[page_size_of(40)] = {};
    uint8_t mode_covered[page_cells_of(40)] = {};
};
extern WindowStack window_stack;

// The one window style with a frame; every other style has none.
constexpr int framed_window = 1;

// title may be nullptr (no title).
void open_window(int x, int y, int width, int height, uint8_t attribute, int style, const char* title);
void reopen_window();
void close_window();
void window_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void window_puts(const char* text);
void window_putc(int ch);
void window_put_cell(uint8_t ch, uint8_t attribute);
void window_gotoxy(int col, int row);
void clear_window();
Cell& window_cell(int col, int row);

// Where a screen cell lies for the top window: on one of its interior cells (col and
// row as window_cell takes them), on its frame, or outside it.
enum class WindowPart : uint8_t { interior, frame, outside };
struct WindowSpot {
    WindowPart part;
    int col = 0, row = 0;
};
WindowSpot window_spot(int column, int row);

// Closes every window and returns the stack to its initial state (tests).
void window_stack_reset();
