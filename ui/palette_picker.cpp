// The palette picker: a 16 x 16 grid of xterm's 256 swatches, each drawn in its own
// colour (in the nearest of the 16 on a terminal without more), a foreground and a
// background to choose for, and a field for an RGB in hex.
#include "ui/palette_picker.hpp"

#include <cstdio>
#include <string>

#include "console/display.hpp"
#include "console/keys.hpp"
#include "console/vga_palette.hpp"
#include "model/state.hpp"
#include "ui/dialog_input.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

// Where the window and its parts stand: interior cells, as window_cell takes them.
constexpr int window_x = 14, window_y = 2, window_width = 52, window_height = 20;
constexpr int grid_col = 2, grid_row = 3;  // swatch k at (grid_col + 2 * (k % 16), grid_row + k / 16)
constexpr int panel_col = 37;
constexpr int field_row = 19;

struct Picker {
    CellColours colours;
    uint8_t attr;
    bool background = false;  // which of the two the grid chooses
    int entry = 0;            // the swatch under the cursor

    ExtendedColour& target() { return background ? colours.bg : colours.fg; }
};

// A side's VGA colour where it has none of its own, as an entry of the 256: xterm
// orders the low 16 red, green, blue where the PC orders them blue, green, red.
int entry_of_vga(int vga) { return (vga & 0x0A) | (vga & 1) << 2 | (vga & 4) >> 2; }

// The swatch that shows a side's colour best.
int entry_for(const Picker& p, bool background) {
    const ExtendedColour c = background ? p.colours.bg : p.colours.fg;
    if (colour_is_256(c)) return static_cast<int>(c & 0xFF);
    if (colour_is_rgb(c)) return nearest_xterm256(c & 0xFFFFFF);
    const int vga = background
                        ? (p.attr >> 4 & 0x07) | (editor.bright_backgrounds == 1 ? p.attr >> 4 & 0x08 : 0)
                        : p.attr & 0x0F;
    return entry_of_vga(vga);
}

// "256:30", "#008080" or "none" (the attribute's colour).
std::string colour_text(ExtendedColour c) {
    char text[16] = "none";
    if (colour_is_256(c)) std::snprintf(text, sizeof text, "256:%u", static_cast<unsigned>(c & 0xFF));
    if (colour_is_rgb(c)) std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(c & 0xFFFFFF));
    return text;
}

// Writes a cell of the window with the extended colours it shows.
void put_cell(int col, int row, Cell cell, CellColours colours) {
    Cell& at = window_cell(col, row);
    at = cell;
    console_set_cell_colours(&at, colours);
}

// Black or white, whichever reads on an RGB.
uint32_t contrast_rgb(uint32_t rgb) {
    const uint32_t luma = 3 * (rgb >> 16 & 0xFF) + 6 * (rgb >> 8 & 0xFF) + (rgb & 0xFF);
    return luma > 1280 ? 0x000000 : 0xFFFFFF;
}

// A swatch is a full block in its colour; the cursor's shows its colour behind [ ].
void draw_swatch(int k, bool cursor) {
    const uint32_t rgb = xterm256_rgb(k);
    const int col = grid_col + 2 * (k % 16), row = grid_row + k / 16;
    if (!cursor) {
        const Cell block{0xDB, static_cast<uint8_t>(nearest_vga(rgb))};
        put_cell(col, row, block, {colour_256(k), colour_none});
        put_cell(col + 1, row, block, {colour_256(k), colour_none});
        return;
    }
    const uint32_t ink = contrast_rgb(rgb);
    const auto attr = static_cast<uint8_t>(nearest_vga(rgb, 8) << 4 | (ink != 0 ? 0x0F : 0x00));
    const CellColours colours{colour_rgb(ink), colour_256(k)};
    put_cell(col, row, Cell{'[', attr}, colours);
    put_cell(col + 1, row, Cell{']', attr}, colours);
}

void print_at(int col, int row, const std::string& text) {
    window_gotoxy(col, row);
    console_set_text_attribute(ui_colour(UiSlot::colour_picker));
    window_puts(text.c_str());
}

void draw_picker(const Picker& p) {
    char line[64];
    std::snprintf(line, sizeof line, "%c Foreground: %-10s", p.background ? ' ' : '\x10',
                  colour_text(p.colours.fg).c_str());
    print_at(0, 0, line);
    std::snprintf(line, sizeof line, "%c Background: %-10s", p.background ? '\x10' : ' ',
                  colour_text(p.colours.bg).c_str());
    print_at(0, 1, line);
    for (int k = 0; k < 256; ++k) draw_swatch(k, k == p.entry);
    std::snprintf(line, sizeof line, "Swatch %-3d", p.entry);
    print_at(panel_col, grid_row, line);
    print_at(panel_col, grid_row + 1, colour_text(colour_rgb(xterm256_rgb(p.entry))));
    print_at(panel_col, grid_row + 3, "Sample:");
    const uint8_t sample_attr = nearest_attribute(p.colours, p.attr, editor.bright_backgrounds == 1);
    const char sample[] = "AaBb\xB0\xB1\xB2\xDB";
    for (int k = 0; sample[k] != 0; ++k)
        put_cell(panel_col + k, grid_row + 4, Cell{static_cast<uint8_t>(sample[k]), sample_attr}, p.colours);
    print_at(panel_col, grid_row + 6, "\x18\x19\x1B\x1A pick");
    print_at(panel_col, grid_row + 7, "Tab  fg/bg");
    print_at(panel_col, grid_row + 8, "#    hex RGB");
    print_at(panel_col, grid_row + 9, "Del  none");
    print_at(panel_col, grid_row + 10, "Enter take");
    print_at(panel_col, grid_row + 11, "Esc  leave");
}

// The field under the grid: an RGB typed in hex becomes the side's colour.
void type_hex(Picker& p) {
    print_at(1, field_row, "RGB: #");
    char text[8] = "";
    const bool given = input_edit_line(6, text);
    print_at(0, field_row, std::string(window_width - 1, ' '));
    const std::optional<ExtendedColour> rgb = given ? palette_parse_hex(text) : std::nullopt;
    if (!rgb) return;
    p.target() = *rgb;
    p.entry = nearest_xterm256(*rgb & 0xFFFFFF);
}

void switch_side(Picker& p, bool background) {
    p.background = background;
    p.entry = entry_for(p, background);
}

// A cursor key moves over the grid, round its edges, and takes the swatch it lands on.
void move_cursor(Picker& p, KeyCode key) {
    int col = p.entry % 16, row = p.entry / 16;
    if (key == key::left) col = (col + 15) % 16;
    if (key == key::right) col = (col + 1) % 16;
    if (key == key::up) row = (row + 15) % 16;
    if (key == key::down) row = (row + 1) % 16;
    p.entry = row * 16 + col;
    p.target() = colour_256(p.entry);
}

// A click on a swatch takes it; one on a side's line chooses that side.
void click(Picker& p, int col, int row) {
    if (row == 0 || row == 1) {
        switch_side(p, row == 1);
        return;
    }
    const int c = (col - grid_col) / 2, r = row - grid_row;
    if (col < grid_col || c >= 16 || r < 0 || r >= 16) return;
    p.entry = r * 16 + c;
    p.target() = colour_256(p.entry);
}

enum class Step : uint8_t { more, take, leave };

Step handle(Picker& p, const DialogInput& input) {
    if (input.kind == DialogInput::Kind::outside) return Step::leave;
    if (input.kind == DialogInput::Kind::click) {
        click(p, input.col, input.row);
        return Step::more;
    }
    switch (input.key) {
        case key::escape: return Step::leave;
        case key::enter: return Step::take;
        case key::tab:
        case key::extended(scan::back_tab): switch_side(p, !p.background); break;
        case key::del: p.target() = colour_none; break;
        case '#': type_hex(p); break;
        case key::left:
        case key::right:
        case key::up:
        case key::down: move_cursor(p, input.key); break;
        default: break;
    }
    return Step::more;
}

}  // namespace

std::optional<ExtendedColour> palette_parse_hex(const char* text) {
    if (*text == '#') ++text;
    uint32_t rgb = 0;
    int digits = 0;
    for (; *text != 0; ++text, ++digits) {
        const char c = *text;
        const int v = c >= '0' && c <= '9'   ? c - '0'
                      : c >= 'a' && c <= 'f' ? c - 'a' + 10
                      : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                             : -1;
        if (v < 0 || digits == 6) return std::nullopt;
        rgb = rgb << 4 | static_cast<uint32_t>(v);
    }
    if (digits != 6) return std::nullopt;
    return colour_rgb(rgb);
}

std::optional<CellColours> pick_palette_colours(const char* title, CellColours initial, uint8_t attr) {
    Picker p{initial, attr};
    switch_side(p, false);
    open_window(window_x, window_y, window_width, window_height, ui_colour(UiSlot::colour_picker),
                framed_window, title);
    Step step = Step::more;
    while (step == Step::more) {
        draw_picker(p);
        step = handle(p, read_dialog_input());
    }
    console_clear_cell_colours();
    close_window();
    if (step == Step::leave) return std::nullopt;
    return p.colours;
}
