// The reset of every module's records, in one place so that none is forgotten.
#include "core/reset.hpp"

#include "console/console.hpp"
#include "console/display.hpp"
#include "core/document.hpp"
#include "core/history.hpp"
#include "core/journal.hpp"
#include "core/mouse_editing.hpp"
#include "core/pasted_text.hpp"
#include "core/state.hpp"
#include "core/view.hpp"
#include "draw/character_sets.hpp"
#include "draw/clipboard.hpp"
#include "draw/selection.hpp"
#include "files/file_layer.hpp"
#include "files/screen_files.hpp"
#include "ui/window.hpp"

// Calls each module's own reset in a fixed order, holding no state itself, and starts the history
// only after the document, the editor state and the history have been reset.
void reset_program_state() {
    display_reset();
    console_keyboard_reset();
    document_reset();
    state_reset();
    view_reset();
    window_stack_reset();
    screen_files_reset();
    file_layer_reset();
    journal_close_and_remove();
    journal_forget_notices();
    history_reset();
    mouse_editing_reset();
    // Only the chosen index goes back, to 5; the list of sets is rebuilt from the built-in table
    // and the settings at each use, so it needs no reset.
    character_sets_reset();
    selection_reset();
    clipboard_reset();
    // Called for its effect alone; any bytes it returns are dropped.
    take_pasted_bytes();
    history_start();
}
