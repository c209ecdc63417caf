// The small commands that the key table and the menus share; each is named once here
// so that a key and its menu entry run the same function.
#include "app/editor_commands.hpp"

#include "console/console.hpp"
#include "draw/area_ops.hpp"
#include "files/file_selection.hpp"
#include "model/history.hpp"
#include "model/plot.hpp"
#include "model/state.hpp"
#include "ui/pickers.hpp"
#include "ui/window.hpp"

void take_symbol(uint8_t symbol) {
    editor.symbol = symbol;
    editor.line_draw_mode = 0;
    editor.copy_page = -1;
    editor.half_block_mode = 0;
}

void pick_current_symbol() { take_symbol(pick_symbol(" Symbol selection ")); }

void typed_symbol() { take_symbol(static_cast<uint8_t>(console_getch())); }

// Unlike the editor's 's' key, a half-block mode stays on.
void change_symbol() {
    editor.symbol = pick_symbol(" Symbol selection ");
    editor.line_draw_mode = 0;
    editor.copy_page = -1;
}

// A colour chosen from the 16 leaves the pen's colours past them behind.
void pick_current_colour() {
    editor.colour = pick_colour(" Colour selection ", editor.colour);
    editor.pen_colours = {};
}

void choose_page_file() { file_selection(" File selection ", current_page_record().file_name); }

void rename_page_file() { enter_new_filename(current_page_record().file_name); }

void open_bits_and_bobs(int with_instructions) { bits_and_bobs_menu(with_instructions != 0); }

void plot_at_cursor() { plot(editor.cursor_x, editor.cursor_y); }

void toggle_draw_flag() { editor.draw_flag = static_cast<uint8_t>(1 - editor.draw_flag); }

int read_hex_digit() {
    for (;;) {
        const int c = console_read_character();
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    }
}

void enter_hex_colour() {
    const int high = read_hex_digit();
    const int low = read_hex_digit();
    editor.colour = static_cast<uint8_t>(16 * high + low);
    editor.pen_colours = {};
}

void ask_paint_flag() {
    if (editor.paint_flag != PaintFlag::off) {
        editor.paint_flag = PaintFlag::off;
        return;
    }
    for (;;) {
        const int c = console_read_character();
        if (c == 'S' || c == 's' || c == 'C' || c == 'c') {
            editor.paint_flag = c == 'S' || c == 's' ? PaintFlag::symbols : PaintFlag::colours;
            return;
        }
    }
}

bool confirm_quit() {
    open_window(19, 11, 42, 3, ui_colour(UiSlot::quit_confirmation), framed_window, nullptr);
    window_puts("\n  Are you sure you want to quit (Y/N) :");
    const int c = console_getch();
    window_putc(c);
    close_window();
    return c == 'Y' || c == 'y';
}

void undo_step() { history_undo(); }
void redo_step() { history_redo(); }
