// read_key. In editor mode the half cell under the cursor is shown inverted and the
// recorded anchors of an area operation as 'X' markers. They are drawn into the page
// cells, the frame is shown while the key is awaited (no polling: the console blocks),
// and the cells are put back before the key is returned.
#include "core/read_key.hpp"

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "core/document.hpp"
#include "core/state.hpp"

namespace {

// Rewrites the cursor cell as the mode's half glyph, the way plotting would see it.
// Returns the attribute half (0 foreground, 1 background) that shows the cursor's half.
int prepare_half_block_cursor(Cell& cell, int index, int h) {
    const int mode = editor.half_block_mode;
    if (cell.ch == glyph::right_half || cell.ch == glyph::upper_half) h = 1 - h;
    const bool own_half_glyph = mode == 1 ? (cell.ch == glyph::lower_half || cell.ch == glyph::upper_half)
                                          : (cell.ch == glyph::left_half || cell.ch == glyph::right_half);
    if (!own_half_glyph) {
        uint8_t attr = 0;
        if (cell.ch == glyph::full_block)
            attr = static_cast<uint8_t>((cell.attr & 0x0F) * 0x11);
        else if (cell.ch == glyph::space)
            attr = static_cast<uint8_t>((cell.attr >> 4) * 0x11);
        cell = Cell{mode == 1 ? glyph::lower_half : glyph::left_half, attr};
        document_put_line_code(index, 0);
    }
    return h;
}

// Runs `wait` with the editor's cursor and markers shown in the cells (mode 1), and
// returns what it read.
template <typename Wait>
auto with_editor_overlays(int mode, Wait wait) {
    const bool half_block = editor.half_block_mode != 0;
    const bool markers = area_operation.anchor_count > 0;
    if (mode != 1 || (!half_block && !markers)) return wait();

    Cell* cursor_cell = nullptr;
    Cell saved_cursor{};
    uint8_t invert = 0;
    if (half_block) {
        CellPosition p = cell_under(editor.cursor_x, editor.cursor_y);
        int h = editor.half_block_mode == 2 ? (editor.cursor_x & 1) : 1 - (editor.cursor_y & 1);
        if (cell_on_page(p)) {
            int index = p.row * editor.screen_width + p.col;
            cursor_cell = &overlay_cell(index);
            saved_cursor = *cursor_cell;
            h = prepare_half_block_cursor(*cursor_cell, index, h);
            invert = static_cast<uint8_t>(0x07 << (4 * h));
        }
    }

    // The markers that are shown: a move shows its source top-left from the first
    // press; every operation shows the second anchor once it is recorded.
    const AreaAnchor* shown[2] = {nullptr, nullptr};
    if (markers) {
        if (area_operation.initial_steps == 3) shown[0] = &area_operation.first_anchor;
        if (area_operation.anchor_count == 2 || area_operation.initial_steps < 3)
            shown[1] = &area_operation.second_anchor;
    }
    // Each marker cell keeps what it holds now, which is put back after the wait. The
    // cell captured when the anchor was recorded may be out of date: the user can
    // plot on an anchor between two steps, and that plot must not be undone.
    Cell* marker_cells[2] = {nullptr, nullptr};
    Cell under_markers[2] = {};
    for (int m = 0; m < 2; ++m) {
        if (!shown[m]) continue;
        CellPosition p = cell_under(shown[m]->x, shown[m]->y);
        if (!cell_on_page(p)) continue;
        marker_cells[m] = &overlay_cell(p.row * editor.screen_width + p.col);
        under_markers[m] = *marker_cells[m];
    }

    // One steady frame of what the PC's flicker shows most of the time.
    if (cursor_cell) cursor_cell->attr ^= invert;
    for (int m = 0; m < 2; ++m)
        if (marker_cells[m]) *marker_cells[m] = Cell{'X', 0x07};

    // The page gets its true content back however the wait ends.
    struct Restore {
        Cell* cursor_cell;
        Cell saved_cursor;
        Cell** marker_cells;
        const Cell* under_markers;
        ~Restore() {
            for (int m = 0; m < 2; ++m)
                if (marker_cells[m]) *marker_cells[m] = under_markers[m];
            if (cursor_cell) *cursor_cell = saved_cursor;
        }
    } restore{cursor_cell, saved_cursor, marker_cells, under_markers};

    return wait();
}

}  // namespace

KeyCode key_code_of(PcKey key) {
    return static_cast<KeyCode>(key.ch != 0 ? key.ch : key::extended(key.scan));
}

ModifiedKey modified_key_of(PcKey key) {
    return key_code_of(key) | (static_cast<ModifiedKey>(key.modifiers) << modifier_shift_bits);
}

KeyCode read_key(int mode) {
    return with_editor_overlays(mode, [] {
        const int key = console_bios_read();
        return key_code_of(PcKey{static_cast<uint8_t>(key & 0xFF), static_cast<uint8_t>(key >> 8)});
    });
}

InputEvent read_editor_event() {
    return with_editor_overlays(1, [] { return console_read_editor_event(); });
}
