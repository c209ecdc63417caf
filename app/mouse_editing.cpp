// Mouse editing: where the pointer is in plot positions, the cursor moved there, the
// drag drawn through the line rasteriser, and the eyedropper.
#include "app/mouse_editing.hpp"

#include <algorithm>
#include <cstdlib>

#include "app/editor_commands.hpp"
#include "console/cp437.hpp"
#include "console/display.hpp"
#include "draw/area_ops.hpp"
#include "draw/shapes.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/plot.hpp"
#include "model/state.hpp"
#include "view/view.hpp"

namespace {

// What the left button is doing: nothing, drawing from the last position reached, or
// holding a press that recorded an area point (its drag draws nothing).
enum class LeftButton : uint8_t { up, drawing, anchoring };
struct DragState {
    LeftButton left = LeftButton::up;
    PlotPosition last{0, 0};
} drag;

PlotUnit clamped(int value, int limit) { return static_cast<PlotUnit>(std::clamp(value, 0, limit - 1)); }

PlotPosition nearer_to_cursor(PlotPosition a, PlotPosition b) {
    const auto distance = [](PlotPosition p) {
        return std::abs(p.x - editor.cursor_x) + std::abs(p.y - editor.cursor_y);
    };
    return distance(b) < distance(a) ? b : a;
}

bool same_position(PlotPosition a, PlotPosition b) { return a.x == b.x && a.y == b.y; }

// The cursor goes there as a jump of the cursor keys would take it: the step is
// recorded, so a box line drawn next joins only to a neighbour.
void move_cursor_to(PlotPosition p) {
    editor.cursor_x = p.x;
    editor.cursor_y = p.y;
    record_move(p.x, p.y);
}

void press_left(PlotPosition p) {
    move_cursor_to(p);
    if (area_operation.steps_left > 0) {
        // As walking there and pressing b: the next point of the operation.
        advance_area_operation();
        drag.left = LeftButton::anchoring;
        return;
    }
    drag = {LeftButton::drawing, p};
}

// Each new position is joined to the last one through the line rasteriser, so a fast
// drag leaves no gaps and box lines join as they do with the cursor keys. The whole
// drag is one step of the history.
void drag_left(PlotPosition p) {
    if (drag.left == LeftButton::anchoring) return;
    if (drag.left == LeftButton::up) {
        // The press went to a dialog, or beyond the screen: the drag starts here.
        press_left(p);
        return;
    }
    history_continue_step();
    if (same_position(p, drag.last)) return;
    draw_line(drag.last.x, drag.last.y, p.x, p.y);
    drag.last = p;
    editor.cursor_x = p.x;
    editor.cursor_y = p.y;
}

// The colour a half-block plot position shows: the foreground or the background of its
// cell, by the glyph.
uint8_t half_colour(const Cell& cell, PlotPosition p) {
    const bool second = editor.half_block_mode == 2 ? (p.x & 1) : (p.y & 1);
    const uint8_t fg = cell.attr & 0x0F;
    const uint8_t bg = (cell.attr >> 4) & (editor.bright_backgrounds ? 0x0F : 0x07);
    switch (cell.ch) {
        case glyph::space: return bg;
        case glyph::left_half:
        case glyph::upper_half: return second ? bg : fg;
        case glyph::right_half:
        case glyph::lower_half: return second ? fg : bg;
        default: return fg;
    }
}

// The eyedropper. In half-block drawing it takes the colour of the half under the
// pointer and keeps the mode; otherwise it takes the cell's symbol and colour, as a
// symbol chosen from the picker would (line drawing, page copying and erasing end).
void pick_up(PlotPosition p) {
    const CellPosition cell = cell_under(p.x, p.y);
    if (!cell_on_page(cell)) return;
    const Cell under = page_cell(cell.col, cell.row);
    if (editor.half_block_mode != 0) {
        editor.colour = static_cast<uint8_t>((editor.colour & 0xF0) | half_colour(under, p));
        editor.pen_colours = {};
        return;
    }
    if (editor.erase_flag) toggle_erase();
    take_symbol(under.ch);
    editor.colour = under.attr;
    editor.pen_colours = document_colours(editor.current_page, editor.screen_width * cell.row + cell.col);
}

std::optional<KeyCode> wheel_key(const MouseEvent& event) {
    const bool sideways = event.modifiers & mouse_modifier::shift;
    if (event.action == MouseAction::wheel_up) return sideways ? key::left : key::up;
    return sideways ? key::right : key::down;
}

}  // namespace

PlotPosition mouse_plot_position(const MouseEvent& event) {
    // The screen cell is a page cell through the view, which may have scrolled.
    const CellPosition at = view_cell_at(event.column, std::min<int>(event.row, view_rows() - 1));
    const int col = std::clamp<int>(at.col, 0, editor.screen_width - 1);
    const int row = std::clamp<int>(at.row, 0, editor.page_height - 1);
    PlotPosition p{static_cast<PlotUnit>(col), static_cast<PlotUnit>(row)};
    if (editor.half_block_mode == 2) {
        if (editor.screen_width < 80) {
            p.x = static_cast<PlotUnit>(2 * col + (event.half & 1));
        } else if (event.half_across >= 0) {
            p.x = static_cast<PlotUnit>(2 * col + (event.half_across & 1));
        } else {
            p = nearer_to_cursor({static_cast<PlotUnit>(2 * col), p.y},
                                 {static_cast<PlotUnit>(2 * col + 1), p.y});
        }
    } else if (editor.half_block_mode == 1 && event.half_down >= 0) {
        p.y = static_cast<PlotUnit>(2 * row + (event.half_down & 1));
    } else if (editor.half_block_mode == 1) {
        p = nearer_to_cursor({p.x, static_cast<PlotUnit>(2 * row)},
                             {p.x, static_cast<PlotUnit>(2 * row + 1)});
    }
    return {clamped(p.x, editor.plot_columns), clamped(p.y, editor.plot_rows)};
}

std::optional<KeyCode> mouse_editing_event(const MouseEvent& event) {
    if (event.action == MouseAction::wheel_up || event.action == MouseAction::wheel_down)
        return wheel_key(event);
    const PlotPosition p = mouse_plot_position(event);
    const bool left = event.button == MouseButton::left;
    if (event.action == MouseAction::press && left) press_left(p);
    if (event.action == MouseAction::drag && left) drag_left(p);
    // The older mouse reports do not say which button went up.
    if (event.action == MouseAction::release && (left || event.button == MouseButton::none))
        drag.left = LeftButton::up;
    if (event.action == MouseAction::press && event.button == MouseButton::right) pick_up(p);
    return std::nullopt;
}

void mouse_editing_reset() { drag = DragState{}; }
