// The TundraDraw reader: the byte 24 and "TUNDRA24", then characters 80 to a row and
// commands: 1 sets the row and column (32 bits each, high byte first); 2, 4 and 6
// give the next character with a new foreground, background or both (a 32-bit
// colour each, its low three bytes RGB). The colours become the nearest of the 16;
// the background has all 16. As ansilove has it, the colours start black and a
// character that is a command code is not drawn.
#include <cstring>

#include "files/art_cells.hpp"
#include "files/formats.hpp"

namespace {

constexpr size_t tundra_header_size = 9;
constexpr int tundra_columns = 80;
constexpr int cursor_limit = 1 << 20;
constexpr uint8_t tundra_position = 1, tundra_foreground = 2, tundra_background = 4, tundra_both = 6;

uint32_t big_endian(std::span<const uint8_t> bytes, size_t at) {
    return static_cast<uint32_t>(bytes[at]) << 24 | bytes[at + 1] << 16 | bytes[at + 2] << 8 | bytes[at + 3];
}

int vga_of(std::span<const uint8_t> bytes, size_t at) {
    return nearest_vga_colour(bytes[at + 1], bytes[at + 2], bytes[at + 3]);
}

bool is_command(uint8_t b) {
    return b == tundra_position || b == tundra_foreground || b == tundra_background || b == tundra_both;
}

}  // namespace

bool is_tundra_file(std::span<const uint8_t> content) {
    return content.size() >= tundra_header_size && content[0] == 24 &&
           std::memcmp(content.data() + 1, "TUNDRA24", 8) == 0;
}

bool read_tundra(std::span<const uint8_t> content, const SauceInfo& /*sauce*/, ArtImage& image,
                 std::string& error) {
    if (!is_tundra_file(content)) {
        error = "Not a valid TundraDraw file: no TUNDRA24 header";
        return false;
    }
    const size_t n = content.size();
    int row = 0, col = 0, fg = 0, bg = 0;
    for (size_t i = tundra_header_size; i < n; ++i) {
        if (col == tundra_columns) col = 0, row = std::min(row + 1, cursor_limit);
        uint8_t ch = content[i];
        const size_t length = ch == tundra_position ? 8 : ch == tundra_both ? 9 : is_command(ch) ? 5 : 0;
        if (i + length >= n && length > 0) {
            error = "Not a valid TundraDraw file: it ends inside a command";
            return false;
        }
        if (ch == tundra_position) {
            row = static_cast<int>(std::min<uint32_t>(big_endian(content, i + 1), cursor_limit));
            col = static_cast<int>(std::min<uint32_t>(big_endian(content, i + 5), cursor_limit));
        } else if (length > 0) {
            if (ch == tundra_foreground || ch == tundra_both) fg = vga_of(content, i + 2);
            if (ch == tundra_background) bg = vga_of(content, i + 2);
            if (ch == tundra_both) bg = vga_of(content, i + 6);
            ch = content[i + 1];
        }
        i += length;
        if (is_command(ch)) continue;
        if (image.holds(row, col)) image.at(row, col) = Cell{ch, static_cast<uint8_t>(bg << 4 | fg)};
        image.rows = std::max(image.rows, row + 1);
        col = std::min(col + 1, cursor_limit);
    }
    image.ice = true;
    return true;
}
