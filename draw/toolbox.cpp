// The symbol toolbox: one window that picks the symbol and colour from the palette,
// the line style, the page to copy from and the half-block mode, and files the
// palette (35 symbol and colour pairs, 70 bytes) under the shared aux file name.
#include "draw/toolbox.hpp"

#include <cerrno>
#include <vector>

#include "console/console.hpp"
#include "files/file_selection.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/dialogs.hpp"
#include "ui/pickers.hpp"
#include "ui/window.hpp"

namespace {

constexpr int slot_count = 35;

// The menu letters, row by row as the window lays them out. ';' to '@' are the low
// bytes of F1 to F6, so the function keys choose the line styles; the last entry is ESC.
constexpr char toolbox_letters[] = "0CO1DP2EQ3FR4GS5HT6IU7JV8KW9LXAMYBNZ;<=>?@#*/~|\\+-\x1b";
static_assert(sizeof toolbox_letters - 1 == 3 * 17);

// The palette slot of a key: '0'-'9' are 0-9, 'A'-'Y' (or 'a'-'y') are 10-34; -1 otherwise.
int slot_of_key(int key) {
    if (key >= '0' && key <= '9') return key - '0';
    if (key >= 'A' && key <= 'Y') return key - 'A' + 10;
    if (key >= 'a' && key <= 'y') return key - 'a' + 10;
    return -1;
}

// Each slot shows what choosing it would paint: the symbol in its colour, the
// symbol alone, or a '*' in the colour alone.
void show_palette() {
    for (int i = 0; i < slot_count; ++i) {
        Cell& cell = window_cell(25 + 16 * (i / 12), 1 + i % 12);
        if (editor.paint_flag == PaintFlag::colours) {
            cell = Cell{'*', editor.toolbox_colours[i]};
        } else {
            cell.ch = editor.toolbox_symbols[i];
            if (editor.paint_flag == PaintFlag::off) cell.attr = editor.toolbox_colours[i];
        }
    }
}

void draw_toolbox() {
    const int page = editor.current_page;
    window_gotoxy(0, 1);
    window_puts("  Select symbol:      0.' '           C.' '           O.' '\n");
    for (int i = 0; i < 9; ++i) {
        window_gotoxy(22, i + 2);
        window_printf("%c.' '           %c.' '           %c.' '\n", '1' + i, 'D' + i, 'P' + i);
    }
    window_puts("                      A.' '           M.' '           Y.' '\n");
    window_puts("                      B.' '           N.' '           Z. Change\n");
    window_puts("  Line drawing:      F1.'\xC5'          F2.'\xD7'          F3.'\xD8'\n");
    window_puts("                     F4.'\xCE'          F5. Off         F6. Erase\n");
    window_printf("  Page select:        #. Page %i      *. Page %i      /. Page %i\n", (page + 1) % 4,
                  (page + 2) % 4, (page + 3) % 4);
    window_puts("  Half block:         ~. \xDC            |. \xDD            \\. Off\n");
    window_puts("  Palette filer:      +. Save         -. Load       ESC.Exit\n");
    show_palette();
}

void take_slot(int slot) {
    if (paints_symbols()) editor.symbol = editor.toolbox_symbols[slot];
    if (paints_colours()) editor.colour = editor.toolbox_colours[slot], editor.pen_colours = {};
}

// Entering a half-block mode moves the cursor and both anchors into its plot units at
// once, so that a second choice in the same menu session starts from the units the
// first one left. Leaving half-block drawing is settled by the main loop.
void enter_half_blocks(int mode) {
    editor.half_block_mode = static_cast<uint8_t>(mode);
    editor.copy_page = -1;
    editor.line_draw_mode = 0;
    set_half_block_geometry(mode);
}

// Carries out a choice that closes the toolbox. Slots, line styles and copy pages
// also end half-block drawing.
void apply_choice(int choice) {
    const int slot = slot_of_key(choice);
    if (slot >= 0) {
        take_slot(slot);
    } else {
        switch (choice) {
            case ';': editor.line_draw_mode = 1; break;
            case '<': editor.line_draw_mode = 2; break;
            case '=': editor.line_draw_mode = 3; break;
            case '>': editor.line_draw_mode = 4; break;
            case '?': editor.line_draw_mode = 0; break;
            case '@': editor.line_draw_mode = 5; break;
            case '#': editor.copy_page = static_cast<int8_t>((editor.current_page + 1) % 4); break;
            case '*': editor.copy_page = static_cast<int8_t>((editor.current_page + 2) % 4); break;
            case '/': editor.copy_page = static_cast<int8_t>((editor.current_page + 3) % 4); break;
            case '~': enter_half_blocks(1); return;
            case '|': enter_half_blocks(2); return;
            case '\\': break;
            default: return;  // Escape or the ESC entry: nothing changes
        }
    }
    editor.half_block_mode = 0;
}

// The palette as a file: each slot's symbol, then its colour.
template <typename NextByte>
void read_palette(NextByte next_byte) {
    for (int slot = 0; slot < slot_count; ++slot) {
        editor.toolbox_symbols[slot] = next_byte();
        editor.toolbox_colours[slot] = next_byte();
    }
}

}  // namespace

void symbol_toolbox() {
    open_window(2, 3, 76, 19, ui_colour(UiSlot::toolbox), framed_window, " MORVEX Symbol toolbox ");
    for (;;) {
        draw_toolbox();
        const int choice = menu_choice(toolbox_letters, 17, 1, 3, 17, 16, toolbox_letters[0], false);
        if (choice == 'Z')
            change_palette_slot();
        else if (choice == '+')
            save_palette();
        else if (choice == '-')
            load_palette();
        else {
            apply_choice(choice);
            break;
        }
        clear_window();
    }
    close_window();
}

void change_palette_slot() {
    open_window(10, 10, 60, 4, ui_colour(UiSlot::change_symbols), framed_window, " Change symbols ");
    window_puts("\n  Enter symbol to change (0-9/A-Y) : ");
    int key, slot;
    do {
        key = console_read_character();
        slot = slot_of_key(key);
    } while (slot < 0);
    window_putc(key);
    if (paints_symbols()) {
        window_puts("\n  Symbol to change to : ");
        editor.toolbox_symbols[slot] = pick_symbol(" Symbol to change to ");
    }
    if (paints_colours()) {
        window_puts("\n  Colour to change to : ");
        editor.toolbox_colours[slot] = pick_colour(" Colour to change to ", editor.toolbox_colours[slot]);
    }
    close_window();
}

void save_palette() {
    file_selection(" Save palette name ", editor.aux_file_name);
    FileStream* file = file_open(editor.aux_file_name.c_str(), "wb");
    if (!file) {
        error_box(file_error_message(errno));
        return;
    }
    for (int slot = 0; slot < slot_count; ++slot) {
        file_putc(file, editor.toolbox_symbols[slot]);
        file_putc(file, editor.toolbox_colours[slot]);
    }
    if (int error = file_close(file)) error_box(file_error_message(error));
}

void load_palette() {
    file_selection(" Load palette name ", editor.aux_file_name);
    // Read whole before any slot changes: a failed read shows its error and keeps them.
    std::vector<uint8_t> bytes;
    if (const int error_number = file_read_bytes(editor.aux_file_name.c_str(), slot_count * 2, bytes)) {
        error_box(file_error_message(error_number));
        return;
    }
    read_palette_data(bytes.data(), bytes.size());
}

void read_palette_data(const uint8_t* data, size_t size) {
    size_t pos = 0;
    read_palette([&]() -> uint8_t { return pos < size ? data[pos++] : 255; });
}
