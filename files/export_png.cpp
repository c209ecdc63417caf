// PNG export: the page drawn as libansilove draws binary text, in the font the page's
// file brought, else the library's font for the page's SAUCE font name (its tables
// taken from the library when MORVEX is built), and written through zlib as a
// 16-colour indexed PNG, or as an RGB one when the page shows colours past the 16.
// Only the program links it; the model stays free of zlib.
#include "files/export_png.hpp"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One of the library's fonts: 256 glyphs of `rows` rows, one byte a row, the leftmost
// pixel in the top bit.
struct LibraryFont {
    const char* name;
    int rows;
    const uint8_t* glyphs;
};

#include "files/ansilove_fonts.inc"

// The library's font for each SAUCE font name it draws ("Amiga Topaz 1" is the Amiga
// 500's Topaz, 2 the later one). Any other name draws in the 80 x 25 VGA font, the
// first of library_fonts.
constexpr struct {
    const char* sauce;
    const char* library;
} sauce_fonts[] = {
    {"IBM VGA 437", "font_pc_80x25"},
    {"IBM VGA50", "font_pc_80x50"},
    {"IBM VGA 737", "font_pc_greek"},
    {"IBM VGA 775", "font_pc_baltic"},
    {"IBM VGA 850", "font_pc_latin1"},
    {"IBM VGA 852", "font_pc_latin2"},
    {"IBM VGA 855", "font_pc_cyrillic"},
    {"IBM VGA 857", "font_pc_turkish"},
    {"IBM VGA 860", "font_pc_portuguese"},
    {"IBM VGA 861", "font_pc_icelandic"},
    {"IBM VGA 862", "font_pc_hebrew"},
    {"IBM VGA 863", "font_pc_french_canadian"},
    {"IBM VGA 865", "font_pc_nordic"},
    {"IBM VGA 866", "font_pc_russian"},
    {"IBM VGA 869", "font_pc_greek_869"},
    {"Amiga Topaz 1", "font_amiga_topaz_500"},
    {"Amiga Topaz 1+", "font_amiga_topaz_500_plus"},
    {"Amiga Topaz 2", "font_amiga_topaz_1200"},
    {"Amiga Topaz 2+", "font_amiga_topaz_1200_plus"},
    {"Amiga P0T-NOoDLE", "font_amiga_pot_noodle"},
    {"Amiga MicroKnight", "font_amiga_microknight"},
    {"Amiga MicroKnight+", "font_amiga_microknight_plus"},
    {"Amiga mOsOul", "font_amiga_mosoul"},
};

const LibraryFont& font_of(const std::string& sauce_font) {
    for (const auto& f : sauce_fonts)
        if (sauce_font == f.sauce)
            for (const LibraryFont& font : library_fonts)
                if (std::strcmp(font.name, f.library) == 0) return font;
    return library_fonts[0];
}

// The VGA's sixteen colours, as libansilove gives them.
constexpr uint8_t palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The picture as colour indices (one byte a pixel) or as 0xRRGGBB, black where
// nothing is drawn.
template <typename Pixel>
struct Picture {
    int width = 0, height = 0;
    std::vector<Pixel> pixels;
    Pixel* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
};

// A blank glyph on black adds nothing to the black picture, so such cells are skipped.
bool cell_shows_anything(const LibraryFont& font, uint8_t ch, bool background) {
    if (background) return true;
    const uint8_t* glyph = font.glyphs + ch * font.rows;
    for (int y = 0; y < font.rows; ++y)
        if (glyph[y]) return true;
    return false;
}

// One cell: the background, then the glyph's pixels. In 9-pixel cells the ninth
// column repeats the eighth for the line-drawing characters C0h to DFh only, as the
// VGA does; the library does the same in every font, the Amiga ones too.
template <typename Pixel>
void draw_cell(Picture<Pixel>& picture, const LibraryFont& font, int column, int row, uint8_t ch,
               Pixel foreground, Pixel background, int bits) {
    const uint8_t* glyph = font.glyphs + ch * font.rows;
    const bool ninth_repeats = bits == 9 && ch >= 0xC0 && ch <= 0xDF;
    for (int y = 0; y < font.rows; ++y) {
        Pixel* p = picture.row(row * font.rows + y) + column * bits;
        for (int x = 0; x < 8; ++x) p[x] = glyph[y] & (0x80 >> x) ? foreground : background;
        if (bits == 9) p[8] = ninth_repeats && (glyph[y] & 1) ? foreground : background;
    }
}

// A cell's two colours as the picture holds them: VGA indices, or RGB.
struct IndexColours {
    static uint8_t foreground(const ExportPage& page, size_t i) { return page.cells[i].attr & 15; }
    // With blinking on, bit 7 blinks the cell and leaves its background dark.
    static uint8_t background(const ExportPage& page, size_t i) {
        const uint8_t attr = page.cells[i].attr;
        return page.bright_backgrounds ? attr >> 4 : attr >> 4 & 7;
    }
};
struct RgbColours {
    static uint32_t foreground(const ExportPage& page, size_t i) { return export_cell_rgb(page, i).fg; }
    static uint32_t background(const ExportPage& page, size_t i) { return export_cell_rgb(page, i).bg; }
};

template <typename Pixel, typename Colours>
Picture<Pixel> draw_page(const ExportPage& page, int bits) {
    // A font the page's file brought draws as the library draws that file: an XBin's
    // font in cells of 8 pixels.
    const LibraryFont own{"", export_font_height(page.metadata.file_font), page.metadata.file_font.data()};
    if (own.rows > 0) bits = 8;
    const LibraryFont& font = own.rows > 0 ? own : font_of(page.metadata.font);
    Picture<Pixel> picture;
    picture.width = page.width * bits;
    picture.height = page.rows * font.rows;
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    for (int row = 0; row < page.rows; ++row)
        for (int column = 0; column < page.width; ++column) {
            const size_t i = static_cast<size_t>(row) * page.width + column;
            const uint8_t ch = page.cells[i].ch;
            const Pixel background = Colours::background(page, i);
            if (cell_shows_anything(font, ch, background != 0))
                draw_cell(picture, font, column, row, ch, Colours::foreground(page, i), background, bits);
        }
    return picture;
}

void put_u32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift);
}

// One chunk: its length, type, data and the CRC of the type and the data.
void put_chunk(std::string& png, const char* type, const std::string& data) {
    put_u32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png += type;
    png += data;
    const auto* checked = reinterpret_cast<const Bytef*>(png.data() + start);
    put_u32(png, static_cast<uint32_t>(crc32(0, checked, static_cast<uInt>(png.size() - start))));
}

// The scanlines: each row's filter byte (none) and its pixels, two to a byte.
std::vector<uint8_t> scanlines(Picture<uint8_t>& picture) {
    const size_t stride = 1 + (static_cast<size_t>(picture.width) + 1) / 2;
    std::vector<uint8_t> lines(stride * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* p = picture.row(y);
        uint8_t* out = lines.data() + stride * y + 1;
        for (int x = 0; x < picture.width; ++x) out[x / 2] |= x % 2 ? p[x] : p[x] << 4;
    }
    return lines;
}

// The same for RGB pixels, three bytes each.
std::vector<uint8_t> scanlines(Picture<uint32_t>& picture) {
    const size_t stride = 1 + 3 * static_cast<size_t>(picture.width);
    std::vector<uint8_t> lines(stride * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        const uint32_t* p = picture.row(y);
        uint8_t* out = lines.data() + stride * y + 1;
        for (int x = 0; x < picture.width; ++x, out += 3)
            out[0] = p[x] >> 16 & 0xFF, out[1] = p[x] >> 8 & 0xFF, out[2] = p[x] & 0xFF;
    }
    return lines;
}

bool compressed(const std::vector<uint8_t>& lines, std::string& out) {
    uLongf size = compressBound(static_cast<uLong>(lines.size()));
    out.resize(size);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, lines.data(), static_cast<uLong>(lines.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK)
        return false;
    out.resize(size);
    return true;
}

}  // namespace

namespace {

// The PNG of a drawn picture: indexed with the VGA's palette, or RGB.
template <typename Pixel>
bool write_png(Picture<Pixel>& picture, std::string& png, std::string& error) {
    constexpr bool indexed = sizeof(Pixel) == 1;
    std::string header;
    put_u32(header, static_cast<uint32_t>(picture.width));
    put_u32(header, static_cast<uint32_t>(picture.height));
    // 4 bits a pixel indexed, or 8 bits a sample RGB; no interlace.
    header += indexed ? std::string("\x04\x03\x00\x00\x00", 5) : std::string("\x08\x02\x00\x00\x00", 5);
    std::string data;
    if (!compressed(scanlines(picture), data)) {
        error = "PNG export ran out of memory";
        return false;
    }
    png.assign("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    if (indexed) {
        std::string colours;
        for (const auto& rgb : palette) colours.append(reinterpret_cast<const char*>(rgb), 3);
        put_chunk(png, "PLTE", colours);
    }
    put_chunk(png, "IDAT", data);
    put_chunk(png, "IEND", "");
    return true;
}

}  // namespace

bool export_png(const ExportPage& page, const PngOptions& options, std::string& png, std::string& error) {
    const int bits = options.bits == 9 ? 9 : 8;
    if (export_has_colours(page)) {
        Picture<uint32_t> picture = draw_page<uint32_t, RgbColours>(page, bits);
        return write_png(picture, png, error);
    }
    Picture<uint8_t> picture = draw_page<uint8_t, IndexColours>(page, bits);
    return write_png(picture, png, error);
}
