// Whole-page and whole-state commands of the drawing tools: the toggles window for
// the erase, draw and paint flags, find-and-replace over the current page, and the
// optimizer that lets runs of blank-looking cells share one attribute.
#include "draw/toggles.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/plot.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
#include "ui/pickers.hpp"
#include "ui/window.hpp"

namespace {

const char* on_off(int flag) { return flag ? "n " : "ff"; }

void show_toggles() {
    window_gotoxy(0, 1);
    window_printf("  Erase: <O%s>        ", on_off(editor.erase_flag));
    window_gotoxy(0, 2);
    window_printf("  Draw : <O%s>        ", on_off(editor.draw_flag));
    window_gotoxy(0, 3);
    window_printf("  Paint: <%s>        ", paint_flag_name(editor.paint_flag));
}

// Paint switches off at once; switching it on asks what to paint, and only C or S answers.
void switch_paint_flag() {
    if (editor.paint_flag != PaintFlag::off) {
        editor.paint_flag = PaintFlag::off;
        return;
    }
    open_window(10, 11, 60, 3, ui_colour(UiSlot::paint_flag_question), framed_window, nullptr);
    window_puts("\n  Paint flag: Press C for colours or S for symbols");
    int c;
    do c = console_read_character();
    while (c != 'c' && c != 'C' && c != 's' && c != 'S');
    close_window();
    editor.paint_flag = c == 'c' || c == 'C' ? PaintFlag::colours : PaintFlag::symbols;
}

// What find_and_replace looks for and puts in its place.
struct Replacement {
    uint8_t find_symbol = 0, find_colour = 0;
    uint8_t new_symbol = 0, new_colour = 0;
};

// Shows a colour as two hex digits written in the colour they name.
void show_colour_digits(uint8_t colour, int col, int row) {
    window_printf("%02x", colour);
    window_cell(col, row).attr = colour;
    window_cell(col + 1, row).attr = colour;
}

Replacement ask_replacement() {
    const bool symbols = paints_symbols();
    const bool colours = paints_colours();
    const uint8_t window_colour = ui_colour(UiSlot::find_and_replace);
    Replacement r;
    open_window(1, 1, 30, 6, window_colour, framed_window, " Find and replace ");
    if (symbols) {
        window_puts("  Enter symbol to find: ");
        r.find_symbol = pick_symbol(" Symbol to find ");
        window_put_cell(r.find_symbol, window_colour);
    }
    if (colours) {
        window_puts("\n  Enter colour to find: ");
        r.find_colour = pick_colour(" Enter colour to find ", editor.colour);
        show_colour_digits(r.find_colour, 24, 2);
    }
    if (symbols) {
        window_puts("\n  Enter symbol to replace: ");
        r.new_symbol = pick_symbol(" Replace with ");
        window_put_cell(r.new_symbol, window_colour);
    }
    if (colours) {
        window_puts("\n  Enter colour to replace: ");
        r.new_colour = pick_colour(" Enter colour to replace ", r.find_colour);
        show_colour_digits(r.new_colour, 27, editor.paint_flag == PaintFlag::off ? 4 : 3);
    }
    close_window();
    return r;
}

// Gives a cell a new character and keeps its line code in step with it, so that
// line drawing never joins onto a line that is no longer there.
void change_character(int index, uint8_t ch) {
    if (page_cell(index).ch == ch) return;
    document_put_char(index, ch);
}

// The invisible half of a blank-looking cell's attribute takes the value of the
// cell before; a full block shows no background, a space or blank no foreground.
uint8_t optimized_attribute(uint8_t ch, uint8_t attr, uint8_t prev, int choice) {
    const bool all = choice == 'A';
    const bool blank = (ch == 32 && (all || choice == 'S')) || (ch == 0 && (all || choice == 'N')) ||
                       (ch == 255 && (all || choice == 'B'));
    if (blank) return static_cast<uint8_t>((attr & 0xF0) | (prev & 0x0F));
    if (ch == glyph::full_block && (all || choice == 'M'))
        return static_cast<uint8_t>((attr & 0x0F) | (prev & 0xF0));
    return attr;
}

}  // namespace

void toggles_window() {
    open_window(29, 10, 22, 5, ui_colour(UiSlot::toggles), framed_window, " Toggles ");
    uint8_t last_choice = 0;  // matches no entry: the first is highlighted
    for (;;) {
        show_toggles();
        const int choice = menu_choice("EDP", 0, 1, 1, 3, 22, last_choice, false);
        if (choice == -1) break;
        last_choice = static_cast<uint8_t>(choice);
        if (choice == 'E')
            toggle_erase();
        else if (choice == 'D')
            editor.draw_flag = static_cast<uint8_t>(1 - editor.draw_flag);
        else if (choice == 'P')
            switch_paint_flag();
    }
    close_window();
}

void find_and_replace() {
    // The window is closed before the page is searched, so its cells never match.
    const Replacement r = ask_replacement();
    const int page_size = page_cell_total();
    for (int i = 0; i < page_size; ++i) {
        const Cell cell = page_cell(i);
        if (editor.paint_flag == PaintFlag::symbols) {
            if (cell.ch == r.find_symbol) change_character(i, r.new_symbol);
        } else if (editor.paint_flag == PaintFlag::colours) {
            if (cell.attr == r.find_colour) document_put_attr(i, r.new_colour);
        } else if (cell.ch == r.find_symbol && cell.attr == r.find_colour) {
            change_character(i, r.new_symbol);
            document_put_attr(i, r.new_colour);
        }
    }
}

void optimize_page() {
    open_window(28, 7, 23, 10, ui_colour(UiSlot::optimize), framed_window, " Optimize ");
    window_printf(" Optimize: \n\n");
    window_printf("  S) Spaces (32)\n");
    window_printf("  N) NULLs (0)\n");
    window_printf("  B) Blanks (255)\n");
    window_printf("  M) Metal (\xDB)\n");
    window_printf("  A) All of the above\n");
    window_printf(" ESC none");
    const int choice = menu_choice("SNBMA", 0, 3, 1, 5, 23, 'S', false);
    close_window();
    if (choice == -1) return;
    // Each cell takes from its neighbour as already optimized, so a run of blanks
    // all take the nibble of the cell before the run. Cell 0 has no neighbour.
    const int page_size = page_cell_total();
    for (int i = 1; i < page_size; ++i) {
        const Cell& cell = page_cell(i);
        document_put_attr(i, optimized_attribute(cell.ch, cell.attr, page_cell(i - 1).attr, choice));
    }
}
