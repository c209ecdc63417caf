// The cursor keys' commands: the PC editor's moves (arrows, diagonals and the digit
// jumps), and the plain steps that a selection or a floating paste follows.
#include "app/cursor_commands.hpp"

#include "draw/selection.hpp"
#include "model/plot.hpp"
#include "model/state.hpp"

// Changes the cursor held in editor by two routes, both bounded by the page's size in plot units.
// The first tests the edges in move_cursor and hands diagonals to diagonal_step, which may plot
// halfway. The second looks a key up in a table and goes through step_cursor, which tests the
// target itself and plots nothing; a key outside the table gives null and the cursor stays.
void move_cursor(int key) {
    PlotUnit& x = editor.cursor_x;
    PlotUnit& y = editor.cursor_y;
    const int columns = editor.plot_columns, rows = editor.plot_rows;
    switch (key) {
        case key::up:
            if (y >= 1) --y;
            break;
        case key::left:
            if (x >= 1) --x;
            break;
        case key::right:
            if (x < columns - 1) ++x;
            break;
        case key::down:
            if (y < rows - 1) ++y;
            break;
        case key::page_down:
            if (x < columns - 1 && y < rows - 1) diagonal_step(+1, +1);
            break;
        case key::home:
            if (x >= 1 && y >= 1) diagonal_step(-1, -1);
            break;
        case key::page_up:
            if (x < columns - 1 && y >= 1) diagonal_step(+1, -1);
            break;
        case key::end:
            if (x >= 1 && y < rows - 1) diagonal_step(-1, +1);
            break;
        // Digits jump to edges as on a keypad: with 80 columns and 50 rows, '3' goes to (79, 49),
        // while '8' changes only y.
        case '1':
            x = 0;
            y = static_cast<PlotUnit>(rows - 1);
            break;
        case '2': y = static_cast<PlotUnit>(rows - 1); break;
        case '3':
            x = static_cast<PlotUnit>(columns - 1);
            y = static_cast<PlotUnit>(rows - 1);
            break;
        case '4': x = 0; break;
        case '6': x = static_cast<PlotUnit>(columns - 1); break;
        case '7':
            x = 0;
            y = 0;
            break;
        case '8': y = 0; break;
        case '9':
            x = static_cast<PlotUnit>(columns - 1);
            y = 0;
            break;
        default: break;
    }
}

// Checks no bounds, so the caller tests both edges first. From (5, 5) with +1, +1 it notes (6, 5)
// and ends at (6, 6), which the key's pass then records itself.
void diagonal_step(int dx, int dy) {
    editor.cursor_x = static_cast<PlotUnit>(editor.cursor_x + dx);
    record_move(editor.cursor_x, editor.cursor_y);
    if (editor.line_draw_mode != 0 && editor.draw_flag == 1) plot(editor.cursor_x, editor.cursor_y);
    editor.cursor_y = static_cast<PlotUnit>(editor.cursor_y + dy);
}

namespace {

constexpr CursorStep cursor_steps[] = {
    {key::up, 0, -1},    {key::down, 0, 1},     {key::left, -1, 0}, {key::right, 1, 0},
    {key::home, -1, -1}, {key::page_up, 1, -1}, {key::end, -1, 1},  {key::page_down, 1, 1},
};

const CursorStep* plain_step_of(KeyCode key) {
    for (const CursorStep& step : cursor_steps)
        if (step.key == key) return &step;
    return nullptr;
}

}  // namespace

const CursorStep* cursor_step_of(ModifiedKey key, bool plain_too) {
    // The bits above the low 16 must equal Shift exactly, so Shift with another modifier gives no
    // step.
    if ((key & ~ModifiedKey{0xFFFF}) == key::shift || (plain_too && key <= 0xFFFF))
        return plain_step_of(static_cast<KeyCode>(key & 0xFFFF));
    return nullptr;
}

void step_cursor(const CursorStep& step) {
    // Worked out in int, so a step left from 0 is seen as -1 and refused before narrowing.
    const int x = editor.cursor_x + step.dx, y = editor.cursor_y + step.dy;
    if (x < 0 || x >= editor.plot_columns || y < 0 || y >= editor.plot_rows) return;
    editor.cursor_x = static_cast<PlotUnit>(x);
    editor.cursor_y = static_cast<PlotUnit>(y);
}

void select_step(int key) {
    // Comes before the step, while the cursor is still on the cell being left.
    selection_begin();
    if (const CursorStep* step = plain_step_of(static_cast<KeyCode>(key))) step_cursor(*step);
}

void floating_step(int key) {
    if (const CursorStep* step = plain_step_of(static_cast<KeyCode>(key))) step_cursor(*step);
}
