// The selection's and the clipboard's key commands: copy, cut, lift, float, blank,
// fill and stamp, and the turns of a floating paste.
#include "app/clipboard_commands.hpp"

#include "draw/clipboard.hpp"
#include "draw/clipboard_text.hpp"
#include "draw/selection.hpp"
#include "model/history.hpp"

namespace {

// Passes key commands on to the clipboard and selection code, and keeps one flag: whether a press
// holds the floating paste. Copy, cut and lift offer the clipboard's content as text when the
// clipboard call reports success. Lift and float drop the flag first, even if the call then fails,
// so a new paste does not start out held by an earlier press.
struct FloatingDrag {
    bool pressed = false;
} floating_drag;

}  // namespace

void clipboard_commands_hold(bool pressed) { floating_drag.pressed = pressed; }
bool clipboard_commands_held() { return floating_drag.pressed; }

void copy_selection() {
    if (clipboard_copy()) clipboard_text_offer(clipboard());
}
void cut_selection() {
    if (clipboard_cut()) clipboard_text_offer(clipboard());
}

void lift_selection() {
    floating_drag.pressed = false;
    if (clipboard_lift()) clipboard_text_offer(clipboard());
}

void float_clipboard() {
    floating_drag.pressed = false;
    if (clipboard_float()) selection_clear();
}
void erase_selection() {
    clipboard_forget_cut();
    selection_erase();
}
void fill_selection() {
    clipboard_forget_cut();
    selection_fill();
}
void stamp_clipboard() {
    // The pending cut must be asked about before clipboard_forget_cut below, or the stamp could
    // not join the cut's undo step.
    if (history_kept && clipboard_cut_pending()) history_continue_step();
    clipboard_forget_cut();
    clipboard_stamp();
}
void flip_clipboard_across() { clipboard_turn(ClipboardTurn::flip_horizontal); }
void flip_clipboard_down() { clipboard_turn(ClipboardTurn::flip_vertical); }
void turn_clipboard_round() { clipboard_turn(ClipboardTurn::rotate_half); }
