// The PCBoard reader: text with "@X" and two hex digits (background, foreground) for
// the colour, and "@CLS@", which drops the art so far. As ansilove reads it: LF ends
// a row, CR changes nothing, TAB moves eight on, a row wraps after 80 columns, 1Ah
// ends the art, and any other '@' is dropped.
#include <cstring>

#include "files/art_cells.hpp"
#include "files/formats.hpp"

namespace {

constexpr int pcb_columns = 80;
constexpr int cursor_limit = 1 << 20;

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool is_colour_code(std::span<const uint8_t> bytes, size_t at) {
    return at + 3 < bytes.size() && bytes[at] == '@' && bytes[at + 1] == 'X' &&
           hex_digit(bytes[at + 2]) >= 0 && hex_digit(bytes[at + 3]) >= 0;
}

}  // namespace

bool is_pcboard_text(std::span<const uint8_t> content) {
    for (size_t i = 0; i + 3 < content.size(); ++i)
        if (is_colour_code(content, i)) return true;
    return false;
}

bool read_pcboard(std::span<const uint8_t> content, const SauceInfo& /*sauce*/, ArtImage& image,
                  std::string& error) {
    ClearableArt art(image);
    int row = 0, col = 0;
    uint8_t attribute = 0x07;
    for (size_t i = 0; i < content.size();) {
        if (col == pcb_columns) col = 0, row = std::min(row + 1, cursor_limit);
        const uint8_t b = content[i];
        if (b == 0x1A) break;
        if (b == '\n') {
            col = 0, row = std::min(row + 1, cursor_limit), ++i;
        } else if (b == '\t') {
            col = std::min(col + 8, cursor_limit), ++i;
        } else if (b != '@' && b != '\r') {
            art.store(row, col, Cell{b, attribute});
            col = std::min(col + 1, cursor_limit), ++i;
        } else if (i + 3 < content.size() && content[i + 1] == 'X') {
            if (!is_colour_code(content, i)) {
                error = "Not a valid PCBoard file: \"@X\" without two hex digits";
                return false;
            }
            attribute = static_cast<uint8_t>(hex_digit(content[i + 2]) << 4 | hex_digit(content[i + 3]));
            i += 4;
        } else if (i + 4 < content.size() && std::memcmp(content.data() + i + 1, "CLS@", 4) == 0) {
            art.clear();
            row = col = 0;
            i += 5;
        } else {
            ++i;  // a CR, or an '@' that starts no code
        }
    }
    return true;
}
