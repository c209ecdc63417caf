// The small commands of the key table and the menus that have no family file of
// their own: choosing a symbol or colour, the page's file name, the typed colour and
// paint flag, the draw flag, and the quit question.
#pragma once
#include <cstdint>

// A new symbol (from the picker, a typed key or the mouse's eyedropper) ends line
// drawing, page copying and half-block drawing.
void take_symbol(uint8_t symbol);
// A symbol from the picker, taken as every new symbol is.
void pick_current_symbol();
// The next key's character becomes the symbol, as the picker's choice would.
void typed_symbol();
// A symbol from the picker that keeps half-block drawing on (the drawing menu's entry).
void change_symbol();
void pick_current_colour();
// The file selection dialog on the current page's file name.
void choose_page_file();
// A typed new name for the current page's file.
void rename_page_file();
// The bits-and-bobs menu: with its instructions from the menus (1), without them from
// its key (0).
void open_bits_and_bobs(int with_instructions);
// Plots at the cursor as Space does.
void plot_at_cursor();
void toggle_draw_flag();
// Two hex digits (the keys of anything else are ignored) become the colour.
void enter_hex_colour();
int read_hex_digit();
// Turns the paint flag off, or waits for S or C and paints symbols or colours alone.
void ask_paint_flag();
// Ctrl-Z and Ctrl-Y; a history with no step to take changes nothing.
void undo_step();
void redo_step();
// Asks "Are you sure you want to quit (Y/N)"; true for Y.
bool confirm_quit();
