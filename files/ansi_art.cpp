// The ANSI art reader: other programs' ANSI files played through a model of the DOS
// ANSI driver they were drawn for (cursor moves, colours that replace each other,
// autowrap at the art's width), in CP437 or in UTF-8. Everything lands in an
// ArtImage; a cell outside it is counted as a row but never written.
#include <algorithm>
#include <unordered_map>

#include "console/cp437.hpp"
#include "files/formats.hpp"

namespace {

constexpr uint8_t escape = 27;
constexpr uint8_t end_of_file = 0x1A;
constexpr int tab_width = 8;
// Rows and columns a cursor move can reach: far past any kept cell, far from overflow.
constexpr int cursor_limit = 1 << 20;
constexpr int max_parameters = 16;
constexpr int default_columns = 80;

// ANSI colour digit (bit 0 red, bit 2 blue) to PC colour (bit 0 blue, bit 2 red).
constexpr uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// An entry of the xterm 256-colour palette as a VGA colour: the first 16 are the
// ANSI colours themselves, the rest go to the nearest by RGB.
int xterm_to_vga(int n) {
    if (n < 8) return pc_colour[n];
    if (n < 16) return pc_colour[n - 8] | 8;
    if (n < 232) {
        static constexpr int level[6] = {0, 95, 135, 175, 215, 255};
        const int i = n - 16;
        return nearest_vga_colour(level[i / 36], level[i / 6 % 6], level[i % 6]);
    }
    const int grey = 8 + 10 * (n - 232);
    return nearest_vga_colour(grey, grey, grey);
}

// The driver's state: cursor, saved cursor and the graphic rendition.
struct Driver {
    ArtImage& image;
    int wrap;  // columns before the cursor wraps to the next row
    // UTF-8 text is for terminals: a character in the last column leaves the cursor
    // there until the next character, so a line end after a full row ends only it.
    bool terminal_wrap = false;
    bool wrap_pending = false;
    int row = 0, col = 0;
    int saved_row = 0, saved_col = 0;
    int fg = 7, bg = 0;  // 0-15; bit 3 of fg set by a bright colour code
    bool bold = false, blink = false, reverse = false;

    uint8_t attribute() const {
        int f = fg | (bold ? 8 : 0), b = bg | (blink ? 8 : 0);
        if (reverse) std::swap(f, b);
        return static_cast<uint8_t>(b << 4 | f);
    }

    void put(uint8_t ch) {
        if (wrap_pending) col = 0, row = std::min(row + 1, cursor_limit), wrap_pending = false;
        if (image.holds(row, col)) image.at(row, col) = Cell{ch, attribute()};
        image.rows = std::max(image.rows, row + 1);
        if (++col < wrap) return;
        if (terminal_wrap)
            col = wrap - 1, wrap_pending = true;
        else
            col = 0, row = std::min(row + 1, cursor_limit);
    }

    // Blanks in the current colour from (row, first) to (row, last - 1).
    void erase(int on_row, int first, int last) {
        for (int c = std::max(first, 0); c < last; ++c)
            if (image.holds(on_row, c)) image.at(on_row, c) = Cell{' ', attribute()};
    }

    void erase_display(int mode) {
        if (mode == 2) {
            for (int r = 0; r < art_max_rows; ++r) erase(r, 0, art_max_columns);
            row = col = 0;
        } else if (mode == 0) {
            erase(row, col, art_max_columns);
            for (int r = row + 1; r < art_max_rows; ++r) erase(r, 0, art_max_columns);
        } else if (mode == 1) {
            for (int r = 0; r < std::min(row, art_max_rows); ++r) erase(r, 0, art_max_columns);
            erase(row, 0, col + 1);
        }
    }

    void erase_line(int mode) {
        if (mode == 0) erase(row, col, art_max_columns);
        if (mode == 1) erase(row, 0, col + 1);
        if (mode == 2) erase(row, 0, art_max_columns);
    }

    void rendition(const int* p, int count) {
        if (count == 0) p = &reset_value, count = 1;
        for (int i = 0; i < count; ++i) {
            const int v = p[i];
            if (v == 0)
                fg = 7, bg = 0, bold = blink = reverse = false;
            else if (v == 1)
                bold = true;
            else if (v == 5 || v == 6)
                blink = true;
            else if (v == 7)
                reverse = true;
            else if (v == 22)
                bold = false;
            else if (v == 25)
                blink = false;
            else if (v == 27)
                reverse = false;
            else if (v >= 30 && v <= 37)
                fg = pc_colour[v - 30];
            else if (v == 39)
                fg = 7;
            else if (v >= 40 && v <= 47)
                bg = pc_colour[v - 40];
            else if (v == 49)
                bg = 0;
            else if (v >= 90 && v <= 97)
                fg = pc_colour[v - 90] | 8;
            else if (v >= 100 && v <= 107)
                bg = pc_colour[v - 100] | 8;
            else if ((v == 38 || v == 48) && i + 1 < count) {
                int colour = -1;
                if (p[i + 1] == 5 && i + 2 < count) {
                    colour = xterm_to_vga(std::clamp(p[i + 2], 0, 255));
                    i += 2;
                } else if (p[i + 1] == 2 && i + 4 < count) {
                    colour = nearest_vga_colour(std::clamp(p[i + 2], 0, 255), std::clamp(p[i + 3], 0, 255),
                                                std::clamp(p[i + 4], 0, 255));
                    i += 4;
                } else {
                    ++i;
                }
                // A bright colour sets the bit that the blink or bold flag also sets.
                if (colour >= 0 && v == 38) fg = colour, bold = false;
                if (colour >= 0 && v == 48) bg = colour, blink = false;
            }
        }
    }

    static constexpr int reset_value = 0;

    // ESC "[0;R;G;Bt" (background) and ESC "[1;R;G;Bt" (foreground): the 24-bit colours
    // of PabloDraw, as the nearest of the 16.
    void true_colour(const int* p, int count) {
        if (count != 4 || (p[0] != 0 && p[0] != 1)) return;
        const int colour = nearest_vga_colour(std::min(p[1], 255), std::min(p[2], 255), std::min(p[3], 255));
        if (p[0] == 1) fg = colour, bold = false;
        if (p[0] == 0) bg = colour, blink = false;
    }

    // A control sequence: its parameters and final byte. Private ones (ESC "[?7h",
    // ESC "[=5h") are skipped, as is every final byte the driver does not know.
    void sequence(const int* p, int count, bool is_private, uint8_t final) {
        if (is_private) return;
        if (final != 'm') wrap_pending = false;
        const int n = count > 0 && p[0] > 0 ? p[0] : 1;
        switch (final) {
            case 'H':
            case 'f':
                row = std::clamp((count > 0 && p[0] > 0 ? p[0] : 1) - 1, 0, cursor_limit);
                col = std::clamp((count > 1 && p[1] > 0 ? p[1] : 1) - 1, 0, wrap - 1);
                break;
            case 'A': row = std::max(row - n, 0); break;
            case 'B': row = std::min(row + n, cursor_limit); break;
            case 'C': col = std::min(col + n, wrap - 1); break;
            case 'D': col = std::max(col - n, 0); break;
            case 's': saved_row = row, saved_col = col; break;
            case 'u': row = saved_row, col = saved_col; break;
            case 'J': erase_display(count > 0 ? p[0] : 0); break;
            case 'K': erase_line(count > 0 ? p[0] : 0); break;
            case 'm': rendition(p, count); break;
            case 't': true_colour(p, count); break;
            default: break;
        }
    }

    void tab() { col = std::min((col / tab_width + 1) * tab_width, wrap - 1); }
};

// The columns the art wraps at: its SAUCE width, else the 80 of the DOS screen.
int wrap_columns(const SauceInfo& sauce) {
    const int width = sauce.present ? sauce.width() : 0;
    return width > 0 ? width : default_columns;
}

// Plays the bytes through the driver. `next_glyph` takes the printable character at
// a position and returns its CP437 code, advancing the position.
template <typename NextGlyph>
void play(std::span<const uint8_t> bytes, Driver& driver, NextGlyph next_glyph) {
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        const uint8_t b = bytes[i];
        if (b == end_of_file) return;
        if (b == '\r') {
            driver.col = 0, driver.wrap_pending = false, ++i;
        } else if (b == '\n') {
            driver.row = std::min(driver.row + 1, cursor_limit);
            driver.col = 0, driver.wrap_pending = false, ++i;
        } else if (b == '\t') {
            driver.wrap_pending = false, driver.tab(), ++i;
        } else if (b == escape) {
            ++i;
            if (i >= size) return;
            if (bytes[i] != '[') {
                // A two-byte escape (ESC and one of 30h-7Eh, such as ESC 7) goes whole;
                // a lone ESC alone.
                if (bytes[i] >= 0x30 && bytes[i] <= 0x7E) ++i;
                continue;
            }
            ++i;
            int p[max_parameters] = {};
            int count = 0;
            bool is_private = false, in_number = false;
            while (i < size && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
                const uint8_t c = bytes[i++];
                if (c >= '0' && c <= '9') {
                    if (!in_number && count < max_parameters) ++count, in_number = true;
                    if (count > 0 && in_number) p[count - 1] = std::min(p[count - 1] * 10 + (c - '0'), 99999);
                } else if (c == ';') {
                    if (!in_number && count < max_parameters) ++count;  // an empty parameter is 0
                    in_number = false;
                } else {
                    is_private = true;  // '?', '=', '<', '>' and ':'
                }
            }
            while (i < size && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediate bytes
            if (i >= size) return;
            const uint8_t final = bytes[i++];
            if (final >= 0x40 && final <= 0x7E) driver.sequence(p, count, is_private, final);
        } else {
            driver.put(next_glyph(i));
        }
    }
}

// The CP437 code of a Unicode character outside the code page: a look-alike, or '?'.
uint8_t nearest_glyph(char32_t c) {
    static const std::unordered_map<char32_t, uint8_t> look_alike = {
        {0x2018, '\''}, {0x2019, '\''}, {0x201C, '"'},  {0x201D, '"'},  {0x2013, '-'},  {0x2014, '-'},
        {0x2026, '.'},  {0x2022, 0x07}, {0x2501, 0xC4}, {0x2503, 0xB3}, {0x250F, 0xDA}, {0x2513, 0xBF},
        {0x2517, 0xC0}, {0x251B, 0xD9}, {0x2523, 0xC3}, {0x252B, 0xB4}, {0x2533, 0xC2}, {0x253B, 0xC1},
        {0x254B, 0xC5}, {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9}, {0x2570, 0xC0}, {0x2574, 0xC4},
        {0x2576, 0xC4}, {0x2575, 0xB3}, {0x2577, 0xB3}, {0x2594, 0xDF}, {0x2581, 0xDC}, {0x2582, 0xDC},
        {0x2583, 0xDC}, {0x2585, 0xDC}, {0x2586, 0xDB}, {0x2587, 0xDB}, {0x2589, 0xDB}, {0x258A, 0xDD},
        {0x258B, 0xDD}, {0x258D, 0xDD}, {0x258E, 0xDD}, {0x258F, 0xDD}, {0x2595, 0xDE}, {0x2596, 0xDC},
        {0x2597, 0xDC}, {0x2598, 0xDF}, {0x259D, 0xDF}, {0x2599, 0xDB}, {0x259B, 0xDB}, {0x259C, 0xDB},
        {0x259F, 0xDB}, {0x259A, 0xB1}, {0x259E, 0xB1}, {0x25A0, 0xFE}, {0x25CF, 0x07}, {0x2B24, 0x07},
    };
    if (const auto found = look_alike.find(c); found != look_alike.end()) return found->second;
    // Latin letters with marks the code page lacks: their bare letter.
    static constexpr char latin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    if (c >= 0xC0 && c <= 0xFF) return static_cast<uint8_t>(latin1[c - 0xC0]);
    return '?';
}

// Unicode to CP437 for the reader: one table built from the code page's glyphs.
uint8_t cp437_code(char32_t c) {
    static const std::unordered_map<char32_t, uint8_t> codes = [] {
        std::unordered_map<char32_t, uint8_t> table;
        for (int code = 255; code >= 0; --code) {
            const int back = cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(code)));
            if (back >= 0) table[cp437_to_unicode(static_cast<uint8_t>(code))] = static_cast<uint8_t>(back);
        }
        return table;
    }();
    if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
    if (const auto found = codes.find(c); found != codes.end()) return found->second;
    return nearest_glyph(c);
}

// One UTF-8 character from bytes[i]; the caller checked the file is valid UTF-8, but
// a stray byte still reads as itself rather than running past the end.
char32_t decode_utf8(std::span<const uint8_t> bytes, size_t& i) {
    const uint8_t b = bytes[i++];
    const int more = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    if (b < 0x80 || i + more > bytes.size()) return b;
    char32_t c = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) c = c << 6 | (bytes[i++] & 0x3F);
    return c;
}

}  // namespace

bool read_ansi_art(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                   std::string& /*error*/) {
    Driver driver{image, wrap_columns(sauce)};
    play(content, driver, [&](size_t& i) { return content[i++]; });
    return true;
}

bool read_utf8_ansi(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                    std::string& /*error*/) {
    Driver driver{image, wrap_columns(sauce)};
    driver.terminal_wrap = true;
    play(content, driver, [&](size_t& i) {
        const char32_t c = decode_utf8(content, i);
        return c < 0x20 ? static_cast<uint8_t>(c) : cp437_code(c);
    });
    return true;
}
