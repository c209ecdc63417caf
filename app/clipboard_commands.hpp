// The selection's and the clipboard's key commands: copy, cut, lift, float, blank,
// fill and stamp, and the turns of a floating paste. A copy or a cut goes to the
// terminal's clipboard too.
#pragma once

void copy_selection();
void cut_selection();
// Lifts the selection to be moved: it floats at once, as a cut that waits for its stamp.
void lift_selection();
void float_clipboard();
void erase_selection();
void fill_selection();
// A stamp right after its cut, with only moves between, completes a move: one step.
void stamp_clipboard();
void flip_clipboard_across();
void flip_clipboard_down();
void turn_clipboard_round();

// Whether the left button went down over the floating paste: only its release stamps.
void clipboard_commands_hold(bool pressed);
bool clipboard_commands_held();
