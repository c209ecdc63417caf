// The colour picker, which edits an attribute bit group by bit group with a live
// sample, and the symbol picker, a 16 x 16 grid of every character code.
#include "ui/pickers.hpp"

#include "console/display.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

// Interior rows 3..11 back in the window colour, which also drops the old highlight.
void reset_colour_rows() {
    for (int row = 3; row <= 11; ++row)
        for (int col = 0; col < 60; ++col) window_cell(col, row).attr = ui_colour(UiSlot::colour_picker);
}

// One sample: "**k**" marks the value in use, " *k* " the others.
void print_sample(int col, int row, uint8_t attribute, int k, int marked) {
    window_gotoxy(col, row);
    console_set_text_attribute(attribute);
    window_printf(k == marked ? "**%i**" : " *%i* ", k);
}

void draw_colour_choices(uint8_t attribute) {
    const int foreground = attribute & 0x07;
    const int background = (attribute >> 4) & 0x07;
    const int blink = attribute & 0x80;
    const int intensity = attribute & 0x08;

    reset_colour_rows();
    for (int k = 0; k < 8; ++k) {
        print_sample(12, k + 3, static_cast<uint8_t>(k + intensity), k, foreground);
        print_sample(42, k + 3, static_cast<uint8_t>(k * 16 + blink), k, background);
    }
    window_gotoxy(0, 11);
    console_set_text_attribute(ui_colour(UiSlot::colour_picker));
    window_printf("        Bright F.<O%s>         ", intensity ? "n " : "ff");
    window_printf("        %s<O%s>", editor.bright_backgrounds == 1 ? "Bright B." : "Flashing ",
                  blink ? "n " : "ff");
    window_printf("\n\n  Hex: %02x      Sample: AaBbCc*\xB0\xB1\xB2\xDB", attribute);
    for (int col = 23; col <= 33; ++col) window_cell(col, 13).attr = attribute;
}

// "0".."7" set the foreground, "A".."H" the background, "8" toggles intensity and
// "9" the blink (or bright background) bit.
uint8_t apply_colour_choice(uint8_t attribute, int choice) {
    if (choice >= '0' && choice <= '7') return static_cast<uint8_t>((attribute & ~0x07) | (choice - '0'));
    if (choice >= 'A' && choice <= 'H')
        return static_cast<uint8_t>((attribute & ~0x70) | ((choice - 'A') << 4));
    if (choice == '8') return attribute ^ 0x08;
    if (choice == '9') return attribute ^ 0x80;
    return attribute;
}

}  // namespace

uint8_t pick_colour(const char* title, uint8_t initial) {
    open_window(10, 5, 60, 15, ui_colour(UiSlot::colour_picker), framed_window, title);
    window_puts("          foreground                    background");
    uint8_t attribute = initial;
    int last_choice = 0;  // matches no entry, so the highlight starts on "0"
    for (;;) {
        draw_colour_choices(attribute);
        const int choice =
            menu_choice("0A1B2C3D4E5F6G7H89", 0, 3, 2, 9, 30, static_cast<uint8_t>(last_choice), false);
        if (choice == -1) break;
        last_choice = choice;
        attribute = apply_colour_choice(attribute, choice);
    }
    close_window();
    return attribute;
}

uint8_t pick_symbol(const char* title) {
    open_window(30, 3, 20, 18, ui_colour(UiSlot::symbol_picker), framed_window, title);
    char codes[256];
    for (int s = 0; s < 256; ++s) {
        codes[s] = static_cast<char>(s);
        window_cell(2 + s % 16, 1 + s / 16).ch = static_cast<uint8_t>(s);
    }
    const int choice = menu_choice(codes, 2, 1, 16, 16, 1, editor.symbol, true);
    close_window();
    return choice == -1 ? editor.symbol : static_cast<uint8_t>(choice);
}
