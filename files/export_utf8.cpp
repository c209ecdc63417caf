// UTF-8 ANSI export: the page for the terminals of today. Every CP437 code becomes
// its Unicode glyph, so no control code reaches the file; colours change by SGR only
// where a cell's colours differ from its left neighbour's. Bright colours are 90-97
// and 100-107, which every such terminal shows bright (bold need not brighten), and
// colours past the 16 are 38;5 where xterm's palette holds them exactly, else 38;2.
// Art drawn in an Amiga font (by its SAUCE record) is ISO 8859-1 text, so its codes
// become Latin-1 glyphs.
#include <string>

#include "console/cp437.hpp"
#include "files/export.hpp"
#include "files/screen_files.hpp"
#include "model/sauce.hpp"

bool export_blank_on_black(Cell cell) {
    const bool blank_glyph = cell.ch == 0x20 || cell.ch == 0x00 || cell.ch == 0xFF;
    return blank_glyph && (cell.attr & 0xF0) == 0;
}

bool export_latin1_font(const std::string& sauce_font) { return sauce_latin1_font(sauce_font); }

namespace {

char32_t glyph_of(uint8_t code, bool latin1) {
    return latin1 ? latin1_to_unicode(code) : cp437_to_unicode(code);
}

// A colour past the 16 as SGR parameters after `base` (38 or 48). xterm's first 16
// are the terminal's own choice of colours, so they go as the RGB they stand for.
std::string extended_parameters(ExtendedColour colour, int base) {
    const int index = static_cast<int>(colour & 0xFF);
    if (colour_is_256(colour) && index >= 16) return std::to_string(base) + ";5;" + std::to_string(index);
    const uint32_t rgb = extended_rgb(colour, 0);
    return std::to_string(base) + ";2;" + std::to_string(rgb >> 16) + ';' + std::to_string(rgb >> 8 & 0xFF) +
           ';' + std::to_string(rgb & 0xFF);
}

// "ESC[0;...m": every attribute of a cell at once.
std::string cell_sgr(uint8_t attr, CellColours colours, bool bright_backgrounds) {
    std::string sgr = "\x1b[0;";
    const bool bit7 = (attr & 0x80) != 0;
    if (bit7 && !bright_backgrounds) sgr += "5;";
    if (colours.fg != colour_none)
        sgr += extended_parameters(colours.fg, 38);
    else
        sgr += {attr & 0x08 ? '9' : '3', static_cast<char>('0' + ansi_colour_order[attr & 7])};
    sgr += ';';
    if (colours.bg != colour_none)
        sgr += extended_parameters(colours.bg, 48);
    else
        (sgr += bit7 && bright_backgrounds ? "10" : "4") +=
            static_cast<char>('0' + ansi_colour_order[attr >> 4 & 7]);
    return sgr + 'm';
}

}  // namespace

PageFont export_page_font(int page) { return sauce_font_glyphs(page_record(page).sauce); }

std::string export_utf8(const ExportPage& page) {
    const bool latin1 = export_latin1_font(page.metadata.font);
    std::string out;
    out.reserve(static_cast<size_t>(page.width) * page.rows * 4);
    const ExportCellColours page_colours(page);
    for (int row = 0; row < page.rows; ++row) {
        const size_t first = static_cast<size_t>(row) * page.width;
        const Cell* cells = page.cells + first;
        // Trailing blanks on black look the same as nothing at all.
        int end = page.width;
        while (end > 0 && page_colours.blank_on_black(first + end - 1)) --end;
        CellColours left;
        for (int x = 0; x < end; ++x) {
            const CellColours colours = page_colours.at(first + x);
            // Each line starts from the reset the previous one ended with.
            if (x == 0 || cells[x].attr != cells[x - 1].attr || colours != left)
                out += cell_sgr(cells[x].attr, colours, page.bright_backgrounds);
            left = colours;
            cp437_append_utf8(out, glyph_of(cells[x].ch, latin1));
        }
        out += "\x1b[0m\n";
    }
    return out;
}
