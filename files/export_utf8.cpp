// UTF-8 ANSI export: the page for the terminals of today. Every CP437 code becomes
// its Unicode glyph, so no control code reaches the file; colours change by SGR only
// where a cell's attribute differs from its left neighbour's.
#include <string>

#include "console/cp437.hpp"
#include "files/export.hpp"

bool export_blank_on_black(Cell cell) {
    const bool blank_glyph = cell.ch == 0x20 || cell.ch == 0x00 || cell.ch == 0xFF;
    return blank_glyph && (cell.attr & 0xF0) == 0;
}

std::string export_utf8(const ExportPage& page) {
    std::string out;
    out.reserve(static_cast<size_t>(page.width) * page.rows * 4);
    for (int row = 0; row < page.rows; ++row) {
        const Cell* cells = page.cells + row * page.width;
        // Trailing blanks on black look the same as nothing at all.
        int end = page.width;
        while (end > 0 && export_blank_on_black(cells[end - 1])) --end;
        for (int x = 0; x < end; ++x) {
            // Each line starts from the reset the previous one ended with.
            if (x == 0 || cells[x].attr != cells[x - 1].attr)
                out += export_sgr(cells[x].attr, page.bright_backgrounds);
            cp437_append_utf8(out, cp437_to_unicode(cells[x].ch));
        }
        out += "\x1b[0m\n";
    }
    return out;
}
