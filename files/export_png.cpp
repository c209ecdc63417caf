// PNG export: the page drawn as libansilove draws binary text, in its 80 x 25 IBM VGA
// font (taken from the library when MORVEX is built), and written as a 16-colour
// indexed PNG through zlib. Only the program links it; the model stays free of zlib.
#include "files/export_png.hpp"

#include <zlib.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int glyph_rows = 16;
constexpr uint8_t vga_font[256 * glyph_rows] = {
#include "files/vga_font.inc"
};

// The VGA's sixteen colours, as libansilove gives them.
constexpr uint8_t palette[16][3] = {
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
};

// The picture as colour indices, one byte a pixel, black where nothing is drawn.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    uint8_t* row(int y) { return pixels.data() + static_cast<size_t>(y) * width; }
};

// A blank glyph on black adds nothing to the black picture, so such cells are skipped.
bool cell_shows_anything(uint8_t ch, int background) {
    if (background != 0) return true;
    const uint8_t* glyph = vga_font + ch * glyph_rows;
    for (int y = 0; y < glyph_rows; ++y)
        if (glyph[y]) return true;
    return false;
}

// One cell: the background, then the glyph's pixels. In 9-pixel cells the ninth
// column repeats the eighth for the line-drawing characters C0h to DFh only, as the
// VGA does.
void draw_cell(Picture& picture, int column, int row, uint8_t ch, int foreground, int background, int bits) {
    const uint8_t* glyph = vga_font + ch * glyph_rows;
    const bool ninth_repeats = bits == 9 && ch >= 0xC0 && ch <= 0xDF;
    for (int y = 0; y < glyph_rows; ++y) {
        uint8_t* p = picture.row(row * glyph_rows + y) + column * bits;
        for (int x = 0; x < 8; ++x) p[x] = glyph[y] & (0x80 >> x) ? foreground : background;
        if (bits == 9) p[8] = ninth_repeats && (glyph[y] & 1) ? foreground : background;
    }
}

Picture draw_page(const ExportPage& page, int bits) {
    Picture picture;
    picture.width = page.width * bits;
    picture.height = page.rows * glyph_rows;
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    for (int row = 0; row < page.rows; ++row)
        for (int column = 0; column < page.width; ++column) {
            const Cell& cell = page.cells[row * page.width + column];
            // With blinking on, bit 7 blinks the cell and leaves its background dark.
            const int background = page.bright_backgrounds ? cell.attr >> 4 : cell.attr >> 4 & 7;
            if (cell_shows_anything(cell.ch, background))
                draw_cell(picture, column, row, cell.ch, cell.attr & 15, background, bits);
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
std::vector<uint8_t> scanlines(Picture& picture) {
    const size_t stride = 1 + (static_cast<size_t>(picture.width) + 1) / 2;
    std::vector<uint8_t> lines(stride * picture.height, 0);
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* p = picture.row(y);
        uint8_t* out = lines.data() + stride * y + 1;
        for (int x = 0; x < picture.width; ++x) out[x / 2] |= x % 2 ? p[x] : p[x] << 4;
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

bool export_png(const ExportPage& page, const PngOptions& options, std::string& png, std::string& error) {
    const int bits = options.bits == 9 ? 9 : 8;
    Picture picture = draw_page(page, bits);
    std::string header;
    put_u32(header, static_cast<uint32_t>(picture.width));
    put_u32(header, static_cast<uint32_t>(picture.height));
    header += std::string("\x04\x03\x00\x00\x00", 5);  // 4 bits a pixel, indexed, no interlace
    std::string colours;
    for (const auto& rgb : palette) colours.append(reinterpret_cast<const char*>(rgb), 3);
    std::string data;
    if (!compressed(scanlines(picture), data)) {
        error = "PNG export ran out of memory";
        return false;
    }
    png.assign("\x89PNG\r\n\x1a\n", 8);
    put_chunk(png, "IHDR", header);
    put_chunk(png, "PLTE", colours);
    put_chunk(png, "IDAT", data);
    put_chunk(png, "IEND", "");
    return true;
}
