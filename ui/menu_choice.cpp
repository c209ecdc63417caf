// menu_choice: turns entries a caller has printed into the top window into a grid
// chosen by typing an entry's character, by moving an inverse highlight and Enter, or
// by a click on the entry; a click outside the window is Escape.
#include "console/keys.hpp"
#include "ui/dialog_input.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

struct Grid {
    const uint8_t* letters;
    int x0, y0, columns, rows, entry_width;
    bool case_sensitive;

    int count() const { return columns * rows; }

    // The first entry that k chooses, or -1. Without case sensitivity a lowercase
    // letter also chooses its uppercase entry.
    int find(uint8_t k) const {
        for (int i = 0; i < count(); ++i) {
            const uint8_t entry = letters[i];
            if (entry == k || (!case_sensitive && k >= 'a' && k <= 'z' && k == entry + 32)) return i;
        }
        return -1;
    }

    // Swapping the attribute's halves trades foreground and background (and blink
    // with intensity); doing it twice undoes it.
    void swap_cell(int col, int row, int k) const {
        Cell& cell = window_cell(x0 + col * entry_width + k, y0 + row);
        cell.attr = static_cast<uint8_t>((cell.attr << 4) | (cell.attr >> 4));
    }

    void highlight(int col, int row) const {
        for (int k = 0; k < entry_width; ++k) swap_cell(col, row, k);
    }

    // The entry under an interior cell of the window, or -1.
    int at(int window_col, int window_row) const {
        const int col = window_col - x0, row = window_row - y0;
        if (col < 0 || row < 0 || col >= columns * entry_width || row >= rows) return -1;
        return row * columns + col / entry_width;
    }
};

bool is_navigation(KeyCode key) {
    return key == key::up || key == key::down || key == key::left || key == key::right || key == key::enter ||
           key == key::escape;
}

}  // namespace

int menu_choice(const char* letters, int x0, int y0, int columns, int rows, int entry_width, uint8_t initial,
                bool case_sensitive) {
    const Grid grid{
        reinterpret_cast<const uint8_t*>(letters), x0, y0, columns, rows, entry_width, case_sensitive};
    if (grid.count() <= 0) return -1;

    const int start = grid.find(initial);
    int col = start < 0 ? 0 : start % columns;
    int row = start < 0 ? 0 : start / columns;
    grid.highlight(col, row);

    for (;;) {
        const DialogInput input = read_dialog_input();
        if (input.kind == DialogInput::Kind::outside) return -1;
        if (input.kind == DialogInput::Kind::click) {
            const int entry = grid.at(input.col, input.row);
            if (entry >= 0) return grid.letters[entry];
            continue;
        }
        const KeyCode key = input.key;
        if (!is_navigation(key)) {
            // Only the low byte counts, so an extended key chooses by its scan code
            // (F1 chooses ';').
            const int match = grid.find(static_cast<uint8_t>(key & 0xFF));
            if (match >= 0) return grid.letters[match];
            continue;
        }
        if (key == key::escape) return -1;
        if (key == key::enter) return grid.letters[row * columns + col];

        const int previous_col = col, previous_row = row;
        if (key == key::up) row = row == 0 ? rows - 1 : row - 1;
        if (key == key::down) row = row == rows - 1 ? 0 : row + 1;
        if (key == key::left) col = col == 0 ? columns - 1 : col - 1;
        if (key == key::right) col = col == columns - 1 ? 0 : col + 1;
        // Unhighlight the old entry and highlight the new one; on the same entry the
        // two swaps cancel.
        for (int k = 0; k < entry_width; ++k) {
            grid.swap_cell(col, row, k);
            grid.swap_cell(previous_col, previous_row, k);
        }
    }
}
