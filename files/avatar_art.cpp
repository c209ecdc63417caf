// The Avatar (AVT/0) reader: text with ^V commands (^V^A attribute, ^V^B blink,
// ^V^C-^V^F cursor moves, ^V^G erase to the end of the line, ^V^H row and column),
// ^Y character count for a run, and ^L, which clears the screen and sets the
// attribute to 3. The AVT/0+ commands are skipped with their parameters.
#include "files/art_cells.hpp"
#include "files/formats.hpp"

namespace {

constexpr uint8_t ctrl_l = 0x0C, ctrl_v = 0x16, ctrl_y = 0x19;
constexpr int avatar_columns = 80;
constexpr int cursor_limit = 1 << 20;

struct AvatarScreen {
    ClearableArt art;
    int row = 0, col = 0;
    uint8_t attribute = 0x07;

    void put(uint8_t ch) {
        art.store(row, col, Cell{ch, attribute});
        if (++col == avatar_columns) col = 0, row = std::min(row + 1, cursor_limit);
    }
    // A run of `count` characters; on rows the image does not keep, the cursor only
    // moves on, so that a long run costs nothing there.
    void run(uint8_t ch, int count) {
        for (; count > 0 && art.holds_row(row); --count) put(ch);
        if (count == 0) return;
        const int end = col + count;
        row = std::min(row + end / avatar_columns, cursor_limit), col = end % avatar_columns;
        art.count_row(col == 0 ? row - 1 : row);
    }
    // A ^V command at bytes[i] (just past the ^V); returns where reading goes on.
    size_t command(std::span<const uint8_t> bytes, size_t i) {
        const size_t n = bytes.size();
        if (i >= n) return n;
        const uint8_t c = bytes[i++];
        auto parameter = [&](size_t k) { return i + k < n ? bytes[i + k] : uint8_t{0}; };
        switch (c) {
            case 1: attribute = parameter(0) & 0x7F; return i + 1;
            case 2: attribute |= 0x80; return i;
            case 3: row = std::max(row - 1, 0); return i;
            case 4: row = std::min(row + 1, cursor_limit); return i;
            case 5: col = std::max(col - 1, 0); return i;
            case 6: col = std::min(col + 1, avatar_columns - 1); return i;
            case 7:
                for (int c2 = col; c2 < avatar_columns; ++c2) art.store(row, c2, Cell{' ', attribute});
                return i;
            case 8:
                row = std::max(parameter(0) - 1, 0),
                col = std::clamp(parameter(1) - 1, 0, avatar_columns - 1);
                return i + 2;
            case 9: return i;  // insert mode
            case 10:
            case 11: return i + 5;                 // scroll an area: lines, corners
            case 12: return i + 3;                 // clear an area: attribute, rows, columns
            case 13: return i + 4;                 // fill an area: attribute, character, rows, columns
            case 14: return i;                     // delete a character
            case 25: return i + 2 + parameter(0);  // repeat a pattern: length, pattern, count
            default: return i;
        }
    }
};

}  // namespace

// Text with Avatar commands: at least one, and beside them and their parameters no
// more than one control byte in twenty, as in other text.
bool is_avatar_text(std::span<const uint8_t> content) {
    size_t commands = 0, controls = 0;
    const size_t n = content.size();
    for (size_t i = 0; i < n; ++i) {
        const uint8_t b = content[i];
        if (b == ctrl_v && i + 1 < n && content[i + 1] >= 1 && content[i + 1] <= 8) {
            ++commands;
            i += content[i + 1] == 1 ? 2 : content[i + 1] == 8 ? 3 : 1;
        } else if (b == ctrl_y && i + 2 < n) {
            ++commands, i += 2;
        } else if (b < 0x20 && b != '\r' && b != '\n' && b != '\t' && b != ctrl_l && b != 0x1A) {
            ++controls;
        }
    }
    return commands > 0 && controls * 20 <= n;
}

bool read_avatar(std::span<const uint8_t> content, const SauceInfo& /*sauce*/, ArtImage& image,
                 std::string& /*error*/) {
    AvatarScreen screen{ClearableArt(image)};
    const size_t n = content.size();
    for (size_t i = 0; i < n;) {
        const uint8_t b = content[i++];
        if (b == 0x1A) break;
        if (b == '\r') {
            screen.col = 0;
        } else if (b == '\n') {
            screen.col = 0, screen.row = std::min(screen.row + 1, cursor_limit);
        } else if (b == ctrl_l) {
            screen.art.clear();
            screen.row = screen.col = 0, screen.attribute = 0x03;
        } else if (b == ctrl_v) {
            i = screen.command(content, i);
        } else if (b == ctrl_y) {
            if (i + 1 >= n) break;
            const uint8_t ch = content[i], count = content[i + 1];
            i += 2;
            screen.run(ch, count);
        } else {
            screen.put(b);
        }
    }
    return true;
}
