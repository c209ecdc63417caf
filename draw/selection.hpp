// The selection: a rectangle of the current page from an anchor cell to the cursor's
// cell, picked with Shift and the cursor keys or a drag with Alt or the middle button.
// It is drawn over the page by the view and changes no cell; Delete and Ctrl-F are the
// only keys that write through it.
#pragma once
#include "model/state.hpp"

// A rectangle of page cells: its top left and its size.
struct CellRect {
    int col = 0, row = 0, columns = 0, rows = 0;
};

bool selection_active();
// The selected rectangle, from the anchor to the cursor's cell, on the page.
CellRect selection_rect();
// Starts a selection at the cursor's cell unless one is under way.
void selection_begin();
// Starts a selection at a page cell (a mouse press), in place of any other.
void selection_begin_at(CellPosition cell);
void selection_clear();
// Delete: blanks in the current colour over the selection, which then ends.
void selection_erase();
// Ctrl-F: the current symbol in the current colour over the selection, which then ends.
void selection_fill();

// No selection (tests).
void selection_reset();
