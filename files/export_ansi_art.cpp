// ANSI art export: the page in CP437 for the scene's viewers and editors, with
// ANSI colour escapes (colours past the 16 in the form the page asks for, after the
// nearest 16), a final reset and a SAUCE record that gives its size.
#include <string>

#include "console/vga_palette.hpp"
#include "files/export.hpp"

namespace {

// The codes an ANSI driver acts on (bell, backspace, tab, line feed, return, end of
// file, escape) cannot stand in the file as themselves; each becomes the printable
// glyph that looks most like it.
uint8_t printable_glyph(uint8_t ch) {
    switch (ch) {
        case 0x07: return 0xF9;  // bullet: the small bullet
        case 0x08: return 0xDB;  // inverse bullet: the full block
        case 0x09: return 'o';   // circle
        case 0x0A: return 0xDB;  // inverse circle: the full block
        case 0x0D: return 0x0E;  // note: the double note
        case 0x1A: return 0x10;  // right arrow: the right-pointing triangle
        case 0x1B: return 0x11;  // left arrow: the left-pointing triangle
        default: return ch;
    }
}

// One colour past the 16: PabloDraw's form takes RGB only; the terminals' form keeps
// an xterm index as 38;5 / 48;5, except among the first 16, which each terminal
// colours as it likes.
void put_colour(std::string& out, ExtendedColour colour, bool foreground, AnsiColours form) {
    const uint32_t rgb = extended_rgb(colour, 0);
    const std::string r = std::to_string(rgb >> 16), g = std::to_string(rgb >> 8 & 0xFF),
                      b = std::to_string(rgb & 0xFF);
    if (form == AnsiColours::pablo_t)
        out += std::string("\x1b[") + (foreground ? "1;" : "0;") + r + ';' + g + ';' + b + 't';
    else if (colour_is_256(colour) && (colour & 0xFF) >= 16)
        out += std::string("\x1b[") + (foreground ? "38;5;" : "48;5;") + std::to_string(colour & 0xFF) + 'm';
    else
        out += std::string("\x1b[") + (foreground ? "38;2;" : "48;2;") + r + ';' + g + ';' + b + 'm';
}

// The colours in force as the cells go out. A 16-colour SGR starts from a reset, which
// drops the colours past the 16 too; so a cell that loses one gets its SGR again.
struct Pen {
    int attribute = -1;
    CellColours colours;
};

void put_colours(std::string& out, Pen& pen, uint8_t attr, CellColours colours, AnsiColours form) {
    const bool dropped = (pen.colours.fg != colour_none && colours.fg == colour_none) ||
                         (pen.colours.bg != colour_none && colours.bg == colour_none);
    if (attr != pen.attribute || dropped) {
        pen = Pen{attr, {}};
        out += export_sgr(attr, false);
    }
    if (colours.fg != pen.colours.fg) put_colour(out, colours.fg, true, form);
    if (colours.bg != pen.colours.bg) put_colour(out, colours.bg, false, form);
    pen.colours = colours;
}

// What a cell's escapes say: the nearest of the 16 as its SGR, and past that only the
// colours the SGR does not show exactly. For a page with a palette of its own the
// attribute is an index into that palette, so its SGR is the nearest too; and
// ansilove takes a t colour of 0 for none, so black must come from the SGR.
struct Escapes {
    uint8_t attr;
    CellColours colours;
};
Escapes escapes_of(const ExportPage& page, uint8_t attr, CellColours colours) {
    if (colours.empty()) return {attr, colours};
    const uint8_t nearest = nearest_attribute(colours, attr, page.bright_backgrounds);
    const int background = page.bright_backgrounds ? nearest >> 4 : nearest >> 4 & 7;
    if (colours.fg != colour_none && extended_rgb(colours.fg, 0) == vga_rgb(nearest & 15))
        colours.fg = colour_none;
    if (colours.bg != colour_none && extended_rgb(colours.bg, 0) == vga_rgb(background))
        colours.bg = colour_none;
    return {nearest, colours};
}

}  // namespace

uint8_t export_ansi_art_glyph(uint8_t ch) { return printable_glyph(ch); }

std::string export_ansi_art(const ExportPage& page) {
    std::string out;
    out.reserve(static_cast<size_t>(page.width) * page.rows * 3);
    Pen pen;
    const ExportCellColours colours(page);
    for (int row = 0; row < page.rows; ++row) {
        const size_t first = static_cast<size_t>(row) * page.width;
        const Cell* cells = page.cells + first;
        // Blanks on black end a row early, except on the last row: viewers make the
        // picture only as tall as the last cell written.
        int end = page.width;
        if (row < page.rows - 1)
            while (end > 0 && colours.blank_on_black(first + end - 1)) --end;
        for (int x = 0; x < end; ++x) {
            const CellColours cell_colours = colours.at(first + x);
            if (cells[x].attr != pen.attribute || cell_colours != pen.colours) {
                const Escapes escapes = escapes_of(page, cells[x].attr, cell_colours);
                put_colours(out, pen, escapes.attr, escapes.colours, page.ansi_colours);
            }
            out += static_cast<char>(printable_glyph(cells[x].ch));
        }
        // A row that fills the page's width wraps by itself: at 80 columns on any
        // terminal, at 40 in the viewers, which take the width from the record.
        if (end < page.width) out += "\r\n";
    }
    out += "\x1b[0m";
    ExportSauceType type;
    type.data_type = 1;  // character
    type.file_type = 1;  // ANSi
    type.tinfo1 = static_cast<uint16_t>(page.width);
    type.tinfo2 = static_cast<uint16_t>(page.rows);
    export_text_looks(page, type);
    return out + export_sauce(out.size(), page.metadata, type);
}
