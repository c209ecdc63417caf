// The iCE Draw IDF reader: a 12-byte header (04h "1.4", then the corners x1 y1 x2 y2,
// 16 bits each), run-length packed cells, an 8x16 font and a 16-colour palette at the
// end. A run is the word 1, a count in the next word's low byte, and the cell to
// repeat. Rows are x2 + 1 columns; the background has 16 colours. The font goes with the image.
#include <cstring>

#include "files/art_cells.hpp"
#include "files/formats.hpp"

namespace {

constexpr size_t idf_header_size = 12;
constexpr size_t idf_font_size = 4096;
constexpr size_t idf_palette_size = 48;
constexpr size_t idf_trailer_size = idf_font_size + idf_palette_size;

}  // namespace

bool is_idf_file(std::span<const uint8_t> content) {
    return content.size() >= idf_header_size + idf_trailer_size && content[0] == 0x04 &&
           (std::memcmp(content.data() + 1, "1.4", 3) == 0 || std::memcmp(content.data() + 1, "1.3", 3) == 0);
}

bool read_idf(std::span<const uint8_t> content, const SauceInfo& /*sauce*/, ArtImage& image,
              std::string& error) {
    if (content.size() < idf_header_size + idf_trailer_size) {
        error = "Not a valid iCE Draw file: it is shorter than its header, font and palette";
        return false;
    }
    const int columns = (content[8] | content[9] << 8) + 1;
    const ColourMap map = palette_colour_map(content.data() + content.size() - idf_palette_size, true);
    const size_t end = content.size() - idf_trailer_size;
    size_t index = 0;
    auto put = [&](uint8_t ch, uint8_t attr) {
        art_put_cell(image, index++, columns, Cell{ch, map.attribute(attr, true)});
    };
    for (size_t at = idf_header_size; at + 1 < end;) {
        if (content[at] == 1 && content[at + 1] == 0 && at + 5 < end) {
            const int count = content[at + 2];
            // Past the rows the image keeps, a run only counts its cells.
            if (image.holds(static_cast<int>(std::min<size_t>(index / columns, 1u << 24)), 0))
                for (int k = 0; k < count; ++k) put(content[at + 4], content[at + 5]);
            else
                index += count;
            at += 6;
        } else {
            put(content[at], content[at + 1]);
            at += 2;
        }
    }
    image.ice = true;
    image.rows = static_cast<int>((index + columns - 1) / columns);
    image.font.assign(content.end() - idf_trailer_size, content.end() - idf_palette_size);
    return true;
}
