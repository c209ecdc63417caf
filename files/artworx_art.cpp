// The Artworx ADF reader: a version byte, a 64-colour EGA palette, an 8x16 font, then
// cells of character and attribute 80 to a row. The attribute's 16 colours are the
// palette's entries of the EGA's 16, as the nearest VGA colours; the background has
// all 16, so the art wants bright backgrounds. The font goes with the image.
#include "files/art_cells.hpp"
#include "files/formats.hpp"

namespace {

constexpr size_t adf_palette_at = 1;
constexpr size_t adf_palette_entries = 64;
constexpr size_t adf_font_size = 4096;
constexpr size_t adf_cells_at = adf_palette_at + 3 * adf_palette_entries + adf_font_size;  // 4289
constexpr int adf_columns = 80;
// The EGA palette entries of the 16 attribute colours.
constexpr uint8_t adf_colours[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

}  // namespace

// Version 1, a palette of 6-bit components and whole rows of cells: binary text of
// whole rows, whatever its first bytes, is never that long.
bool is_adf_file(std::span<const uint8_t> content) {
    if (content.size() < adf_cells_at || content[0] != 1) return false;
    if ((content.size() - adf_cells_at) % (2 * adf_columns) != 0) return false;
    for (size_t i = 0; i < 3 * adf_palette_entries; ++i)
        if (content[adf_palette_at + i] > 63) return false;
    return true;
}

bool read_adf(std::span<const uint8_t> content, const SauceInfo& /*sauce*/, ArtImage& image,
              std::string& error) {
    if (content.size() < adf_cells_at) {
        error = "Not a valid Artworx file: it ends before its cells";
        return false;
    }
    uint8_t palette[48];
    for (int i = 0; i < 16; ++i)
        for (int k = 0; k < 3; ++k) palette[3 * i + k] = content[adf_palette_at + 3 * adf_colours[i] + k];
    const ColourMap map = palette_colour_map(palette, true);
    const auto font = content.begin() + adf_palette_at + 3 * adf_palette_entries;
    image.font.assign(font, font + adf_font_size);
    const std::span<const uint8_t> cells = content.subspan(adf_cells_at);
    const size_t count = cells.size() / 2;
    image.ice = true;
    image.rows = static_cast<int>(std::min<size_t>((count + adf_columns - 1) / adf_columns, 1u << 24));
    for (size_t i = 0; i < count; ++i)
        art_put_cell(image, i, adf_columns, Cell{cells[2 * i], map.attribute(cells[2 * i + 1], true)});
    return true;
}
