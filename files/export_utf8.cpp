// UTF-8 ANSI export: the page for the terminals of today. Every CP437 code becomes
// its Unicode glyph, so no control code reaches the file; colours change by SGR only
// where a cell's attribute differs from its left neighbour's. Art drawn in an Amiga
// font (by its SAUCE record) is ISO 8859-1 text, so its codes become Latin-1 glyphs.
#include <string>

#include "console/cp437.hpp"
#include "core/sauce.hpp"
#include "files/export.hpp"

bool export_blank_on_black(Cell cell) {
    const bool blank_glyph = cell.ch == 0x20 || cell.ch == 0x00 || cell.ch == 0xFF;
    return blank_glyph && (cell.attr & 0xF0) == 0;
}

bool export_latin1_font(const std::string& sauce_font) { return sauce_latin1_font(sauce_font); }

namespace {

char32_t glyph_of(uint8_t code, bool latin1) {
    return latin1 ? latin1_to_unicode(code) : cp437_to_unicode(code);
}

}  // namespace

PageFont export_page_font(int page) { return sauce_font_glyphs(page_record(page).sauce); }

std::string export_utf8(const ExportPage& page) {
    const bool latin1 = export_latin1_font(page.metadata.font);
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
            cp437_append_utf8(out, glyph_of(cells[x].ch, latin1));
        }
        out += "\x1b[0m\n";
    }
    return out;
}
