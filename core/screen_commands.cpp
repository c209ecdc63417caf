// Whole-page and display commands: fill, width switch, restore, typing, page choice,
// blinking or bright backgrounds, and the border colour. They share restore_buffer
// and restore_text_mode with the screen file loader.
#include "core/screen_commands.hpp"

#include <cstring>
#include <utility>

#include "console/console.hpp"
#include "console/display.hpp"
#include "core/document.hpp"
#include "core/keys.hpp"
#include "core/state.hpp"
#include "ui/pickers.hpp"
#include "ui/window.hpp"

namespace {

void abandon_area_operation() {
    area_operation.steps_left = 0;
    area_operation.anchor_count = 0;
}

}  // namespace

void fill_page() {
    keep_page_for_restore();
    const int cells = page_cells_of(editor.screen_width);
    for (int i = 0; i < cells; ++i) document_put_cell(i, Cell{editor.symbol, editor.colour});
}

void switch_screen_mode() {
    keep_page_for_restore();
    editor.text_mode = static_cast<uint8_t>(4 - editor.text_mode);
    set_text_mode_keeping_page(editor.text_mode);
    // A change of text mode leaves the page blank; Restore brings it back.
    document_clear_page();
    editor.screen_width = static_cast<uint8_t>(columns_of_mode(editor.text_mode));
    editor.plot_columns =
        static_cast<uint16_t>(editor.half_block_mode == 2 ? 2 * editor.screen_width : editor.screen_width);
    // The bound is the width in cells, also when half-block columns are twice as many.
    if (editor.cursor_x > editor.screen_width - 1)
        editor.cursor_x = static_cast<int16_t>(editor.screen_width - 1);
    abandon_area_operation();
    // The old codes belong to a page that is gone and to another row width.
    rebuild_line_draw_map();
}

void restore_page() {
    std::swap(editor.text_mode, editor.restore_text_mode);
    editor.screen_width = static_cast<uint8_t>(columns_of_mode(editor.text_mode));
    editor.cursor_x = static_cast<int16_t>(editor.screen_width / 2);
    if (editor.half_block_mode == 2) {
        editor.plot_columns = static_cast<uint16_t>(2 * editor.screen_width);
        editor.cursor_x = static_cast<int16_t>(2 * editor.cursor_x);
    } else {
        editor.plot_columns = editor.screen_width;
    }
    set_text_mode_keeping_page(editor.text_mode);
    document_clear_page();
    // An 80-column page's bytes are exchanged in either width, so the cleared page goes
    // into the buffer and a second Restore brings back an empty page.
    document_swap_page(restore_buffer.data(), max_page_size);
    abandon_area_operation();
}

void type_text() {
    int16_t& x = editor.cursor_x;
    int16_t& y = editor.cursor_y;
    if (editor.half_block_mode == 1) y = static_cast<int16_t>(y / 2);
    if (editor.half_block_mode == 2) x = static_cast<int16_t>(x / 2);
    const int width = editor.screen_width;
    for (;;) {
        const int c = console_getch();
        if (c == key::enter) break;
        if (c == key::backspace) {
            if (x > 0) {
                --x;
            } else if (y > 0) {
                x = static_cast<int16_t>(width - 1);
                --y;
            }
        } else {
            const int index = y * width + x;
            if (paints_colours()) document_put_attr(index, editor.colour);
            document_put_char(index, static_cast<uint8_t>(c));
            // The last cell of the page keeps taking the characters that follow.
            if (x < width - 1) {
                ++x;
            } else if (y < page_rows - 1) {
                x = 0;
                ++y;
            }
        }
        place_cursor(x, y);
    }
    if (editor.half_block_mode == 1) y = static_cast<int16_t>(2 * y);
    if (editor.half_block_mode == 2) x = static_cast<int16_t>(2 * x);
}

void select_page() {
    open_window(24, 11, 32, 3, ui_colour(UiSlot::page_selection), framed_window, " Page selection ");
    window_puts("  Enter page number (0-3) : ");
    int c;
    do c = console_read_character();
    while (c < '0' || c > '3');
    window_putc(c);
    close_window();

    document_select_page(c - '0');
    rebuild_line_draw_map();
}

// The terminal switches attribute bit 7 between blinking and bright backgrounds at
// once and keeps every page as it is, so no mode change is needed to undo it; the
// border keeps the colour the user chose.
void toggle_flashing() {
    editor.bright_backgrounds = static_cast<uint8_t>(1 - editor.bright_backgrounds);
    console_set_bright_backgrounds(editor.bright_backgrounds != 0);
    open_window(28, 12, 23, 1, ui_colour(UiSlot::flashing_message), framed_window, nullptr);
    window_printf("  Flashing is now %s", editor.bright_backgrounds == 1 ? "off" : "on");
    console_wait_any_key();
    close_window();
}

void choose_border_colour() {
    editor.border_colour = static_cast<uint16_t>(
        pick_colour(" Select Border Colour ", static_cast<uint8_t>(editor.border_colour)) & 0x0F);
    console_set_border(editor.border_colour);
}
