// The selection's anchor and the two writes that go through it. The other corner is
// always the cursor's cell, so a cursor move needs no news here.
#include "draw/selection.hpp"

#include <algorithm>
#include <cstdlib>

#include "console/cp437.hpp"
#include "model/document.hpp"
#include "view/view.hpp"

namespace {

struct Selection {
    bool active = false;
    CellPosition anchor{0, 0};
};
Selection selection;

CellPosition clamped(CellPosition p) {
    return {std::clamp(p.col, 0, editor.screen_width - 1), std::clamp(p.row, 0, editor.page_height - 1)};
}

void show() { view_show_selection(selection.active, selection.anchor); }

// Writes `cell` in the pen's colours over the selection and ends it.
void write_over_selection(Cell cell) {
    if (!selection.active) return;
    const CellRect r = selection_rect();
    for (int row = r.row; row < r.row + r.rows; ++row)
        for (int col = r.col; col < r.col + r.columns; ++col)
            document_put_cell(editor.screen_width * row + col, cell, editor.pen_colours);
    selection_clear();
}

}  // namespace

bool selection_active() { return selection.active; }

CellRect selection_rect() {
    const CellPosition a = clamped(selection.anchor);
    const CellPosition b = clamped(cell_under(editor.cursor_x, editor.cursor_y));
    return {std::min(a.col, b.col), std::min(a.row, b.row), std::abs(a.col - b.col) + 1,
            std::abs(a.row - b.row) + 1};
}

void selection_begin() {
    if (!selection.active) selection_begin_at(cell_under(editor.cursor_x, editor.cursor_y));
}

void selection_begin_at(CellPosition cell) {
    selection.active = true;
    selection.anchor = clamped(cell);
    show();
}

void selection_clear() {
    selection.active = false;
    show();
}

void selection_erase() { write_over_selection(Cell{glyph::space, editor.colour}); }

void selection_fill() { write_over_selection(Cell{editor.symbol, editor.colour}); }

void selection_reset() { selection = Selection{}; }
