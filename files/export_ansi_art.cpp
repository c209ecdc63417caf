// ANSI art export: the page in CP437 for the scene's viewers and editors, with
// ANSI colour escapes, a final reset and a SAUCE record that gives its size.
#include <string>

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

}  // namespace

uint8_t export_ansi_art_glyph(uint8_t ch) { return printable_glyph(ch); }

std::string export_ansi_art(const ExportPage& page) {
    std::string out;
    out.reserve(static_cast<size_t>(page.width) * page.rows * 3);
    int attribute = -1;
    for (int row = 0; row < page.rows; ++row) {
        const Cell* cells = page.cells + row * page.width;
        // Blanks on black end a row early, except on the last row: viewers make the
        // picture only as tall as the last cell written.
        int end = page.width;
        if (row < page.rows - 1)
            while (end > 0 && export_blank_on_black(cells[end - 1])) --end;
        for (int x = 0; x < end; ++x) {
            if (cells[x].attr != attribute) {
                attribute = cells[x].attr;
                out += export_sgr(cells[x].attr, false);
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
