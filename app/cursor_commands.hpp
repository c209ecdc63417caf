// The cursor keys' commands: the PC editor's moves (arrows, diagonals and the digit
// jumps), and the plain steps that a selection or a floating paste follows.
#pragma once
#include "console/keys.hpp"

// Moves the cursor for a PC cursor key or digit; other keys are ignored.
void move_cursor(int key);
// One diagonal step: x first, noted and plotted if line drawing with the draw flag on.
void diagonal_step(int dx, int dy);

// The cursor keys as steps in plot units; a diagonal moves only where both of its
// steps stay on the page, as the plain keys do.
struct CursorStep {
    KeyCode key;
    int dx, dy;
};
// The step of a cursor key with Shift, and of a plain one too with `plain_too`.
const CursorStep* cursor_step_of(ModifiedKey key, bool plain_too);
// Moves the cursor without plotting: a selection or a floating paste follows it.
void step_cursor(const CursorStep& step);
// The step of the key `key` (Shift-Up or Up): the selection grows from where it began.
void select_step(int key);
// The step of the key `key` moves the floating paste.
void floating_step(int key);
