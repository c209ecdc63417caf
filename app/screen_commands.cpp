// Whole-page and display commands: fill, width switch, restore, typing, page choice,
// blinking or bright backgrounds, and the border colour. They share restore_buffer
// and restore_text_mode with the screen file loader.
#include "app/screen_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "model/document.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
#include "ui/pickers.hpp"
#include "ui/window.hpp"
#include "view/view.hpp"

namespace {

void abandon_area_operation() {
    area_operation.steps_left = 0;
    area_operation.anchor_count = 0;
}

}  // namespace

void fill_page() {
    keep_page_for_restore();
    document_fill_page(Cell{editor.symbol, editor.colour}, editor.pen_colours);
}

void switch_screen_mode() {
    // A canvas keeps its own width; only a page of the text mode changes with it.
    if (document_page_size(editor.current_page).canvas) {
        error_box("The 40-column switch is for 80 x 25 and 40 x 25 pages only");
        return;
    }
    keep_page_for_restore();
    editor.text_mode = static_cast<uint8_t>(4 - editor.text_mode);
    set_text_mode_keeping_page(editor.text_mode);
    // A change of text mode leaves the page blank; Restore brings it back.
    document_clear_page();
    editor.screen_width = static_cast<uint8_t>(columns_of_mode(editor.text_mode));
    editor.plot_columns =
        static_cast<PlotUnit>(editor.half_block_mode == 2 ? 2 * editor.screen_width : editor.screen_width);
    // The bound is the width in cells, also when half-block columns are twice as many.
    if (editor.cursor_x > editor.screen_width - 1)
        editor.cursor_x = static_cast<PlotUnit>(editor.screen_width - 1);
    abandon_area_operation();
    // The old codes belong to a page that is gone and to another row width.
    rebuild_line_draw_map();
}

void restore_page() {
    const size_t page_bytes = 2 * static_cast<size_t>(document_page_cells(editor.current_page));
    // A canvas keeps its size and the text mode: its cells and the kept ones change
    // places, as far as both reach.
    if (document_page_size(editor.current_page).canvas) {
        document_swap_page(restore_buffer.data(),
                           static_cast<int>(std::min(restore_buffer.size(), page_bytes)));
        abandon_area_operation();
        return;
    }
    std::swap(editor.text_mode, editor.restore_text_mode);
    editor.screen_width = static_cast<uint8_t>(columns_of_mode(editor.text_mode));
    editor.cursor_x = static_cast<PlotUnit>(editor.screen_width / 2);
    if (editor.half_block_mode == 2) {
        editor.plot_columns = static_cast<PlotUnit>(2 * editor.screen_width);
        editor.cursor_x = static_cast<PlotUnit>(2 * editor.cursor_x);
    } else {
        editor.plot_columns = editor.screen_width;
    }
    set_text_mode_keeping_page(editor.text_mode);
    document_clear_page();
    // An 80-column page's bytes are exchanged in either width, so the cleared page goes
    // into the buffer and a second Restore brings back an empty page.
    document_swap_page(restore_buffer.data(), static_cast<int>(std::min(restore_buffer.size(), page_bytes)));
    abandon_area_operation();
}

void type_text() {
    PlotUnit& x = editor.cursor_x;
    PlotUnit& y = editor.cursor_y;
    if (editor.half_block_mode == 1) y = static_cast<PlotUnit>(y / 2);
    if (editor.half_block_mode == 2) x = static_cast<PlotUnit>(x / 2);
    const int width = editor.screen_width;
    for (;;) {
        const int c = console_getch();
        if (c == key::enter) break;
        if (c == key::backspace) {
            if (x > 0) {
                --x;
            } else if (y > 0) {
                x = static_cast<PlotUnit>(width - 1);
                --y;
            }
        } else {
            const int index = y * width + x;
            if (paints_colours()) document_put_attr(index, editor.colour, editor.pen_colours);
            document_put_char(index, static_cast<uint8_t>(c));
            // The last cell of the page keeps taking the characters that follow.
            if (x < width - 1) {
                ++x;
            } else if (y < editor.page_height - 1) {
                x = 0;
                ++y;
            }
        }
        view_place_cursor(x, y);
    }
    if (editor.half_block_mode == 1) y = static_cast<PlotUnit>(2 * y);
    if (editor.half_block_mode == 2) x = static_cast<PlotUnit>(2 * x);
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

void page_view(int direction) {
    const int rows = view_rows();
    const int unit = editor.half_block_mode == 1 ? 2 : 1;
    editor.cursor_y =
        static_cast<PlotUnit>(std::clamp(editor.cursor_y + direction * rows * unit, 0, editor.plot_rows - 1));
    view_scroll(0, direction * rows);
}

namespace {

// Asks for a number in a field that starts with `value`; false on Escape.
bool ask_number(const char* label, int& value) {
    window_printf("\n  %s", label);
    char text[8];
    std::snprintf(text, sizeof text, "%d", value);
    if (!input_edit_line(5, text)) return false;
    value = std::atoi(text);
    return true;
}

}  // namespace

void change_canvas_size() {
    const PageSize now = document_page_size(editor.current_page);
    int width = now.width, height = now.height;
    open_window(22, 9, 36, 6, ui_colour(UiSlot::new_file_name), framed_window, " Canvas size ");
    window_printf("  Columns 1-%d, rows 1-%d", canvas_max_columns, canvas_max_rows);
    const bool given = ask_number("Columns: ", width) && ask_number("Rows:    ", height);
    close_window();
    if (!given) return;
    width = std::clamp(width, 1, canvas_max_columns);
    height = std::clamp(height, 1, canvas_max_rows);
    if (width == now.width && height == now.height) return;
    // What a smaller canvas leaves out is asked about; an undo brings it back too.
    if (width < now.width || height < now.height) {
        open_window(20, 11, 40, 3, ui_colour(UiSlot::quit_confirmation), framed_window, nullptr);
        window_printf("  Cells past %dx%d go. Go on? (Y/N)", width, height);
        const int c = console_read_character();
        close_window();
        if (c != 'y' && c != 'Y') return;
    }
    document_set_page_size(editor.current_page, width, height);
    editor.cursor_x = static_cast<PlotUnit>(std::min<int>(editor.cursor_x, editor.plot_columns - 1));
    editor.cursor_y = static_cast<PlotUnit>(std::min<int>(editor.cursor_y, editor.plot_rows - 1));
    area_operation.steps_left = 0;
    area_operation.anchor_count = 0;
}
