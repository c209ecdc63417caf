// The clipboard and the floating paste. Copy and cut take the selected cells with
// their attributes and line codes; the clipboard then lives across pages and files.
// Paste floats it over the page at the cursor until Enter (or a click) stamps it or
// Escape leaves it; while it floats it can be flipped, turned round and made
// transparent. The system clipboard and pasted art come in through clipboard_text.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "console/cell_colours.hpp"
#include "console/display.hpp"
#include "draw/selection.hpp"

struct Clipboard {
    int columns = 0, rows = 0;
    std::vector<Cell> cells;     // row by row
    std::vector<uint8_t> codes;  // the line code of each cell
    // Each cell's colours past the 16, or none at all when no cell has them.
    std::vector<CellColours> colours;
    bool empty() const { return columns <= 0 || rows <= 0; }
    CellColours colours_at(size_t k) const { return k < colours.size() ? colours[k] : CellColours{}; }
};

const Clipboard& clipboard();
// Puts `clip` on the clipboard, in place of what was there.
void clipboard_set(Clipboard clip);
// The cells of a rectangle of the current page, as copy takes them.
Clipboard clipboard_from_page(CellRect rect);

// Ctrl-C: the selection onto the clipboard; it stays selected. False when nothing
// is selected.
bool clipboard_copy();
// Ctrl-X: as copy, then the selection blanked in the current colour and ended. The
// next stamp, when nothing else comes between, is the same undo step.
bool clipboard_cut();
// Alt-m: cuts the selection and floats it where it was, with the cursor on its top
// left, so that the cursor keys carry it away and Enter puts it down: a move in one
// undo step. False when nothing is selected.
bool clipboard_lift();
// Whether a cut is waiting for the stamp that completes its move; anything else the
// editor does forgets it.
bool clipboard_cut_pending();
void clipboard_forget_cut();

// Ctrl-V: floats the clipboard at the cursor. False when it is empty.
bool clipboard_float();
bool clipboard_floating();
// Escape: the paste stops floating and nothing is written.
void clipboard_leave();
// Enter: writes the floating paste at the cursor's cell and stops floating. Box lines
// that end against box lines of the page join them.
void clipboard_stamp();

enum class ClipboardTurn : uint8_t { flip_horizontal, flip_vertical, rotate_half };
// Turns the clipboard (floating or not); glyphs follow with their mirrored partners.
void clipboard_turn(ClipboardTurn turn);
// Spaces of a transparent paste leave the page's cells as they are.
void clipboard_toggle_transparent();

// The clipboard empty and nothing floating (tests).
void clipboard_reset();
