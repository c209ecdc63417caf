// The readers of binary text: BIN (raw cells, its width from SAUCE) and XBin (a
// header with width, height, font size and flags; an optional palette and font;
// raw or run-length packed cells). A palette goes with the image, and a cell whose
// palette entry is not the PC's own shows it as an RGB colour over its attribute, which
// keeps the index; a font goes with the image. Cells past the page's width or the
// image's rows are cropped.
#include <algorithm>
#include <cstring>

#include "console/vga_palette.hpp"
#include "files/art_cells.hpp"
#include "files/formats.hpp"

namespace {

constexpr int bin_default_columns = 80;

constexpr int xbin_header_size = 11;
constexpr int xbin_palette_size = 48;
constexpr uint8_t xbin_has_palette = 0x01;
constexpr uint8_t xbin_has_font = 0x02;
constexpr uint8_t xbin_compressed = 0x04;
constexpr uint8_t xbin_non_blink = 0x08;
constexpr uint8_t xbin_512_characters = 0x10;

void put_cell(ArtImage& image, size_t index, int columns, Cell cell) {
    art_put_cell(image, index, columns, cell);
}

// The colours an XBin palette gives: the RGB of each entry that is not the PC's own.
struct PaletteColours {
    ExtendedColour entry[16] = {};
    bool any = false;
    CellColours of(uint8_t attr, bool non_blink) const {
        return {entry[attr & 15], entry[non_blink ? attr >> 4 : (attr >> 4) & 7]};
    }
};

// A palette's 16 entries of three 6-bit components as 8-bit RGB, widened as ansilove
// widens them (the top bits repeated below), and what they change of the PC's colours.
PaletteColours xbin_palette(const uint8_t* bytes, PagePalette& palette) {
    PaletteColours colours;
    palette.present = true;
    for (int i = 0; i < 16; ++i) {
        uint32_t rgb = 0;
        for (int k = 0; k < 3; ++k)
            rgb = rgb << 8 |
                  static_cast<uint32_t>((bytes[3 * i + k] & 0x3F) << 2 | (bytes[3 * i + k] & 0x3F) >> 4);
        palette.rgb[i] = rgb;
        if (rgb != vga_rgb(i)) colours.entry[i] = colour_rgb(rgb), colours.any = true;
    }
    return colours;
}

// Stores a cell of XBin art in its palette's colours: the attribute becomes the
// nearest of the PC's 16, as every cell's attribute is, and the side whose colour that
// does not show exactly keeps it as an RGB colour.
void put_xbin_cell(ArtImage& image, size_t index, int columns, Cell cell, const PaletteColours& palette,
                   bool non_blink) {
    if (!palette.any) {
        put_cell(image, index, columns, cell);
        return;
    }
    CellColours colours = palette.of(cell.attr, non_blink);
    cell.attr = nearest_attribute(colours, cell.attr, non_blink);
    const int bg = non_blink ? cell.attr >> 4 : cell.attr >> 4 & 7;
    if (colour_is_rgb(colours.fg) && (colours.fg & 0xFFFFFF) == vga_rgb(cell.attr & 15))
        colours.fg = colour_none;
    if (colour_is_rgb(colours.bg) && (colours.bg & 0xFFFFFF) == vga_rgb(bg)) colours.bg = colour_none;
    put_cell(image, index, columns, cell);
    const size_t row = index / static_cast<size_t>(columns);
    if (row < static_cast<size_t>(art_max_rows) && !colours.empty())
        image.set_colours(static_cast<int>(row), static_cast<int>(index % columns), colours);
}

// XBin's packed cells: a byte whose top two bits give the kind and whose low six
// give a count minus one; then for kind 0 that many pairs, for 1 one character and
// that many attributes, for 2 one attribute and that many characters, for 3 one
// pair repeated. Returns false when the data ends before `cells` cells.
bool unpack_xbin(std::span<const uint8_t> data, size_t cells, int columns, const PaletteColours& palette,
                 bool non_blink, ArtImage& image) {
    size_t at = 0, index = 0;
    auto store = [&](uint8_t ch, uint8_t attr) {
        put_xbin_cell(image, index++, columns, Cell{ch, attr}, palette, non_blink);
    };
    while (index < cells) {
        if (at >= data.size()) return false;
        const uint8_t control = data[at++];
        const int kind = control >> 6;
        const size_t count = std::min<size_t>((control & 0x3F) + 1, cells - index);
        if (kind == 0) {
            for (size_t k = 0; k < count; ++k, at += 2) {
                if (at + 1 >= data.size()) return false;
                store(data[at], data[at + 1]);
            }
        } else if (kind == 3) {
            if (at + 1 >= data.size()) return false;
            for (size_t k = 0; k < count; ++k) store(data[at], data[at + 1]);
            at += 2;
        } else {
            if (at >= data.size()) return false;
            const uint8_t fixed = data[at++];
            for (size_t k = 0; k < count; ++k, ++at) {
                if (at >= data.size()) return false;
                kind == 1 ? store(fixed, data[at]) : store(data[at], fixed);
            }
        }
    }
    return true;
}

}  // namespace

ColourMap palette_colour_map(const uint8_t* palette, bool non_blink) {
    ColourMap map;
    for (int i = 0; i < 16; ++i) {
        // Six bits a component, as the VGA DAC holds them.
        const int r = palette[3 * i] * 255 / 63, g = palette[3 * i + 1] * 255 / 63,
                  b = palette[3 * i + 2] * 255 / 63;
        map.fg[i] = static_cast<uint8_t>(nearest_vga_colour(r, g, b));
        map.bg[i] = static_cast<uint8_t>(nearest_vga_colour(r, g, b, non_blink ? 16 : 8));
    }
    return map;
}

bool read_bin(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, std::string& error) {
    const int sauce_width =
        sauce.present && sauce.data_type == SauceDataType::binary_text ? sauce.width() : 0;
    const int columns = sauce_width > 0 ? sauce_width : bin_default_columns;
    if (content.size() < 2) {
        error = "Not a BIN file: it holds no cells";
        return false;
    }
    const size_t cells = content.size() / 2;
    image.rows = static_cast<int>((cells + columns - 1) / columns);
    const size_t kept = std::min<size_t>(cells, static_cast<size_t>(columns) * art_max_rows);
    for (size_t i = 0; i < kept; ++i) put_cell(image, i, columns, Cell{content[2 * i], content[2 * i + 1]});
    return true;
}

bool read_xbin(std::span<const uint8_t> content, const SauceInfo& /*sauce*/, ArtImage& image,
               std::string& error) {
    if (content.size() < xbin_header_size || std::memcmp(content.data(), "XBIN\x1A", 5) != 0) {
        error = "Not a valid XBin file: no XBin header";
        return false;
    }
    const int columns = content[5] | content[6] << 8;
    const int rows = content[7] | content[8] << 8;
    const int font_size = content[9];
    const uint8_t flags = content[10];
    if (columns == 0 || rows == 0) {
        error = "Not a valid XBin file: its width or height is 0";
        return false;
    }
    size_t at = xbin_header_size;
    const bool non_blink = flags & xbin_non_blink;
    PaletteColours palette;
    if (flags & xbin_has_palette) {
        if (content.size() - at < xbin_palette_size) {
            error = "Not a valid XBin file: it ends in its palette";
            return false;
        }
        palette = xbin_palette(content.data() + at, image.palette);
        at += xbin_palette_size;
    }
    if (flags & xbin_has_font) {
        const size_t font_bytes = static_cast<size_t>(font_size) * (flags & xbin_512_characters ? 512 : 256);
        if (content.size() - at < font_bytes) {
            error = "Not a valid XBin file: it ends in its font";
            return false;
        }
        // 512-glyph fonts draw the second half through the attribute; only the first
        // half is kept.
        if (font_size >= 1 && font_size <= 32) {
            const std::span<const uint8_t> font = content.subspan(at, static_cast<size_t>(font_size) * 256);
            image.font.assign(font.begin(), font.end());
        }
        at += font_bytes;
    }
    image.ice = non_blink;
    image.rows = rows;
    // The image is no wider than the art or a page, so that its cells and colours cost
    // its own columns only; a narrower XBin still makes a page of the usual width.
    image.width = std::min(image.width, std::max(columns, 80));
    image.expect_rows(rows);
    // Rows past those the image keeps are not unpacked.
    const size_t cells = static_cast<size_t>(columns) * std::min(rows, art_max_rows);
    const std::span<const uint8_t> data = content.subspan(at);
    // Art that ends early keeps what it has; the rest stays blank.
    if (flags & xbin_compressed) {
        unpack_xbin(data, cells, columns, palette, non_blink, image);
    } else {
        const size_t stored = std::min(cells, data.size() / 2);
        for (size_t i = 0; i < stored; ++i)
            put_xbin_cell(image, i, columns, Cell{data[2 * i], data[2 * i + 1]}, palette, non_blink);
    }
    return true;
}
