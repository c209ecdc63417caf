// The clipboard's cells, the floating paste and the stamp that writes it through the
// document, with its box lines joined to the page's as a line drawn there would be.
#include "draw/clipboard.hpp"

#include <algorithm>
#include <utility>

#include "console/cp437.hpp"
#include "draw/mirror.hpp"
#include "model/document.hpp"
#include "model/state.hpp"
#include "view/view.hpp"

namespace {

// Holds one clipboard and carries its cells from the page and back again. Cells enter through
// clipboard_set, either copied from the selected rectangle or handed in by a caller;
// clipboard_float then shows them over the page without writing to it. clipboard_stamp writes them
// at the cursor's cell through the document, joins box lines across the edge of what it wrote and
// ends the floating. The functions share the single `state`, and those that change what floats
// finish with show() so that the view follows.
struct ClipboardState {
    Clipboard clip;
    bool floating = false;
    // Outlives a single paste: replacing the clipboard or leaving the paste keeps this setting.
    bool transparent = false;
    bool cut_pending = false;
};
ClipboardState state;

// The view is handed a pointer into clip.cells, so code that replaces that vector has to call this
// again afterwards.
void show() {
    if (!state.floating || state.clip.empty()) {
        view_show_floating({});
        return;
    }
    view_show_floating({state.clip.cells.data(), state.clip.columns, state.clip.rows, state.transparent});
}

// The four arms of a line code, in the order right, left, down, up.
struct Arms {
    // Each arm is a base-3 digit from 0 to 2. Code 7 unpacks to {1, 2, 0, 0}, since 7 % 3 is 1 and
    // 7 / 3 % 3 is 2, and code() packs it back as 1 + 3 * 2. The largest code is 80.
    int arm[4];
    static Arms of(uint8_t code) { return {{code % 3, code / 3 % 3, code / 9 % 3, code / 27 % 3}}; }
    uint8_t code() const { return static_cast<uint8_t>(arm[0] + 3 * arm[1] + 9 * arm[2] + 27 * arm[3]); }
};
struct Direction {
    int dx, dy, toward, back;  // the arm toward the neighbour, and its arm back
};
// Rows grow downwards, so the step with dy = 1 uses the down arm (2) here and the up arm (3) of
// the neighbour.
constexpr Direction directions[] = {{1, 0, 0, 1}, {-1, 0, 1, 0}, {0, 1, 2, 3}, {0, -1, 3, 2}};

void redraw_line_cell(int index, uint8_t code) {
    document_put_char_with_code(index, line_glyph_for_code[code], code);
}

// Joins a stamped line cell to a neighbour outside the stamp: an arm of either that
// points at the other, when the other is a line cell too, gets its answering arm.
void join_neighbour(int index, int neighbour, const Direction& d) {
    Arms here = Arms::of(line_draw_map[index]), there = Arms::of(line_draw_map[neighbour]);
    if (line_draw_map[index] == 0 || line_draw_map[neighbour] == 0) return;
    // The answering arm takes the same value as the arm that points at it. A neighbour with code
    // 36 (down 1, up 1) met by a right arm of 2 gets left arm 2 and becomes 36 + 3 * 2 = 42. Where
    // both arms are set already, even with different values, neither cell changes.
    if (here.arm[d.toward] != 0 && there.arm[d.back] == 0) {
        there.arm[d.back] = here.arm[d.toward];
        redraw_line_cell(neighbour, there.code());
    } else if (there.arm[d.back] != 0 && here.arm[d.toward] == 0) {
        here.arm[d.toward] = there.arm[d.back];
        redraw_line_cell(index, here.code());
    }
}

// Which page cells the stamp wrote, so that joins look only across its edge.
struct Stamped {
    CellPosition at;
    const Clipboard& clip;
    bool transparent;
    bool wrote(int col, int row) const {
        const int i = col - at.col, j = row - at.row;
        if (i < 0 || j < 0 || i >= clip.columns || j >= clip.rows) return false;
        // A space counts as unwritten in a transparent paste whatever its attribute.
        return !(transparent && clip.cells[static_cast<size_t>(j) * clip.columns + i].ch == glyph::space);
    }
};

void join_edges(const Stamped& stamped) {
    const int width = editor.screen_width;
    for (int j = 0; j < stamped.clip.rows; ++j)
        for (int i = 0; i < stamped.clip.columns; ++i) {
            const int col = stamped.at.col + i, row = stamped.at.row + j;
            if (!cell_on_page({col, row}) || !stamped.wrote(col, row)) continue;
            for (const Direction& d : directions) {
                const CellPosition n{col + d.dx, row + d.dy};
                // Spaces inside a transparent paste count as outside too, so its lines also join
                // page lines that show through its gaps.
                if (!cell_on_page(n) || stamped.wrote(n.col, n.row)) continue;
                join_neighbour(width * row + col, width * n.row + n.col, d);
            }
        }
}

// A half turn passes both tests and so mirrors on both axes: '/' becomes '\' and then '/' again.
Cell turned_cell(Cell cell, ClipboardTurn turn) {
    if (turn != ClipboardTurn::flip_vertical) cell.ch = mirror_glyph(cell.ch, MirrorAxis::horizontal);
    if (turn != ClipboardTurn::flip_horizontal) cell.ch = mirror_glyph(cell.ch, MirrorAxis::vertical);
    return cell;
}

uint8_t turned_code(uint8_t code, ClipboardTurn turn) {
    if (turn != ClipboardTurn::flip_vertical) code = mirror_line_code(code, MirrorAxis::horizontal);
    if (turn != ClipboardTurn::flip_horizontal) code = mirror_line_code(code, MirrorAxis::vertical);
    return code;
}

}  // namespace

const Clipboard& clipboard() { return state.clip; }

void clipboard_set(Clipboard clip) {
    state.clip = std::move(clip);
    // A cut therefore has to set its flag after the copy, not before.
    state.cut_pending = false;
    show();
}

Clipboard clipboard_from_page(CellRect rect) {
    Clipboard clip;
    clip.columns = rect.columns;
    clip.rows = rect.rows;
    for (int row = rect.row; row < rect.row + rect.rows; ++row)
        for (int col = rect.col; col < rect.col + rect.columns; ++col) {
            const int index = editor.screen_width * row + col;
            clip.cells.push_back(page_cell(index));
            clip.codes.push_back(line_draw_map[index]);
        }
    // When the page has no such colours the list stays empty, and colours_at answers with a
    // default value for each cell.
    const ExtendedPlane& colours = document_page_colours(editor.current_page);
    if (!colours.empty())
        for (int row = rect.row; row < rect.row + rect.rows; ++row)
            for (int col = rect.col; col < rect.col + rect.columns; ++col)
                clip.colours.push_back(colours.at(static_cast<size_t>(editor.screen_width) * row + col));
    return clip;
}

bool clipboard_copy() {
    if (!selection_active()) return false;
    clipboard_set(clipboard_from_page(selection_rect()));
    return true;
}

bool clipboard_cut() {
    if (!clipboard_copy()) return false;
    selection_erase();
    state.cut_pending = true;
    return true;
}

bool clipboard_lift() {
    if (!selection_active()) return false;
    // Taken before the cut, because erasing ends the selection.
    const CellRect r = selection_rect();
    if (!clipboard_cut()) return false;
    // The cursor in plot units: the first half of the top left cell in a half-block mode.
    editor.cursor_x = static_cast<PlotUnit>(editor.half_block_mode == 2 ? 2 * r.col : r.col);
    editor.cursor_y = static_cast<PlotUnit>(editor.half_block_mode == 1 ? 2 * r.row : r.row);
    return clipboard_float();
}

bool clipboard_cut_pending() { return state.cut_pending; }
void clipboard_forget_cut() { state.cut_pending = false; }

bool clipboard_float() {
    if (state.clip.empty()) return false;
    state.floating = true;
    show();
    return true;
}

bool clipboard_floating() { return state.floating; }

// The cells stay on the clipboard, so the same paste can be floated again.
void clipboard_leave() {
    state.floating = false;
    show();
}

void clipboard_stamp() {
    if (!state.floating) return;
    const CellPosition at = cell_under(editor.cursor_x, editor.cursor_y);
    const Stamped stamped{at, state.clip, state.transparent};
    const int width = editor.screen_width;
    for (int j = 0; j < state.clip.rows; ++j)
        for (int i = 0; i < state.clip.columns; ++i) {
            const int col = at.col + i, row = at.row + j;
            // Cells that hang over the page's edge are skipped, not wrapped onto the next row.
            if (!cell_on_page({col, row}) || !stamped.wrote(col, row)) continue;
            const size_t k = static_cast<size_t>(j) * state.clip.columns + i;
            const int index = width * row + col;
            document_put_char_with_code(index, state.clip.cells[k].ch, state.clip.codes[k]);
            document_put_attr(index, state.clip.cells[k].attr, state.clip.colours_at(k));
        }
    // Joining waits until the whole paste is down, since it compares the line codes of stamped
    // cells with those around them.
    join_edges(stamped);
    clipboard_leave();
}

void clipboard_turn(ClipboardTurn turn) {
    Clipboard& clip = state.clip;
    const bool across = turn != ClipboardTurn::flip_vertical, down = turn != ClipboardTurn::flip_horizontal;
    // The copy gives the result its full size, and reading from the untouched original keeps a
    // swapped cell from being overwritten before it is read.
    Clipboard turned = clip;
    for (int j = 0; j < clip.rows; ++j)
        for (int i = 0; i < clip.columns; ++i) {
            // With 4 columns, a flip across sends column 0 to 3 and column 1 to 2. No turn changes
            // the number of columns or rows.
            const int ti = across ? clip.columns - 1 - i : i, tj = down ? clip.rows - 1 - j : j;
            const size_t from = static_cast<size_t>(j) * clip.columns + i;
            const size_t to = static_cast<size_t>(tj) * clip.columns + ti;
            turned.cells[to] = turned_cell(clip.cells[from], turn);
            turned.codes[to] = turned_code(clip.codes[from], turn);
            if (!clip.colours.empty()) turned.colours[to] = clip.colours[from];
        }
    clip = std::move(turned);
    show();
}

void clipboard_toggle_transparent() {
    state.transparent = !state.transparent;
    show();
}

void clipboard_reset() {
    state = ClipboardState{};
    show();
}
