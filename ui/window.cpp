// STUB: to be replaced by its implementation.
#include "ui/window.hpp"

WindowStack window_stack;
void open_window(int, int, int, int, uint8_t, int, const char*) {}
void reopen_window() {}
void close_window() {}
void window_printf(const char*, ...) {}
void window_puts(const char*) {}
void window_putc(int) {}
void window_put_cell(uint8_t, uint8_t) {}
void window_gotoxy(int, int) {}
void clear_window() {}
Cell& window_cell(int col, int row) { return display_memory.cells[row * 80 + col]; }
void window_stack_reset() { window_stack = WindowStack{}; window_stack.window_page = display_memory.page(0); }
