// Build tool: writes every font table that libansilove exports, with its glyph
// height, as C++ initialisers, so that PNG export draws the library's own glyphs
// without loading the library (and the sixty image libraries it brings) at run time.
#include <cstdint>
#include <cstdio>

// Each table holds 256 glyphs of `rows` rows, one byte a row, the leftmost pixel in
// the top bit. Only the 80 x 50 font is 8 rows high.
extern "C" {
extern const uint8_t font_pc_80x25[], font_pc_80x50[], font_pc_baltic[], font_pc_cyrillic[],
    font_pc_french_canadian[], font_pc_greek[], font_pc_greek_869[], font_pc_hebrew[], font_pc_icelandic[],
    font_pc_latin1[], font_pc_latin2[], font_pc_nordic[], font_pc_portuguese[], font_pc_russian[],
    font_pc_terminus[], font_pc_turkish[], font_amiga_microknight[], font_amiga_microknight_plus[],
    font_amiga_mosoul[], font_amiga_pot_noodle[], font_amiga_topaz_1200[], font_amiga_topaz_1200_plus[],
    font_amiga_topaz_500[], font_amiga_topaz_500_plus[];
}

namespace {

struct Table {
    const char* name;
    int rows;
    const uint8_t* glyphs;
};

#define MORVEX_FONT(name, rows) \
    { #name, rows, name }
constexpr Table tables[] = {
    MORVEX_FONT(font_pc_80x25, 16),           MORVEX_FONT(font_pc_80x50, 8),
    MORVEX_FONT(font_pc_baltic, 16),          MORVEX_FONT(font_pc_cyrillic, 16),
    MORVEX_FONT(font_pc_french_canadian, 16), MORVEX_FONT(font_pc_greek, 16),
    MORVEX_FONT(font_pc_greek_869, 16),       MORVEX_FONT(font_pc_hebrew, 16),
    MORVEX_FONT(font_pc_icelandic, 16),       MORVEX_FONT(font_pc_latin1, 16),
    MORVEX_FONT(font_pc_latin2, 16),          MORVEX_FONT(font_pc_nordic, 16),
    MORVEX_FONT(font_pc_portuguese, 16),      MORVEX_FONT(font_pc_russian, 16),
    MORVEX_FONT(font_pc_terminus, 16),        MORVEX_FONT(font_pc_turkish, 16),
    MORVEX_FONT(font_amiga_microknight, 16),  MORVEX_FONT(font_amiga_microknight_plus, 16),
    MORVEX_FONT(font_amiga_mosoul, 16),       MORVEX_FONT(font_amiga_pot_noodle, 16),
    MORVEX_FONT(font_amiga_topaz_1200, 16),   MORVEX_FONT(font_amiga_topaz_1200_plus, 16),
    MORVEX_FONT(font_amiga_topaz_500, 16),    MORVEX_FONT(font_amiga_topaz_500_plus, 16),
};
#undef MORVEX_FONT

void dump_glyphs(FILE* out, const Table& table) {
    std::fprintf(out, "constexpr uint8_t %s[256 * %d] = {\n", table.name, table.rows);
    for (int i = 0; i < 256 * table.rows; ++i)
        std::fprintf(out, "0x%02x,%c", table.glyphs[i], i % 16 == 15 ? '\n' : ' ');
    std::fputs("};\n", out);
}

}  // namespace

// Writes the glyph arrays, then `library_fonts`: each font's name in the library,
// its glyph height and its glyphs, for a LibraryFont record the includer defines.
int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fputs("// Generated from libansilove's font tables at build time.\n", out);
    for (const Table& table : tables) dump_glyphs(out, table);
    std::fputs("constexpr LibraryFont library_fonts[] = {\n", out);
    for (const Table& table : tables)
        std::fprintf(out, "{\"%s\", %d, %s},\n", table.name, table.rows, table.name);
    std::fputs("};\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
