// The reset of every module's records, in one place so that none is forgotten.
#include "app/reset.hpp"

#include "app/mouse_editing.hpp"
#include "app/pasted_text.hpp"
#include "console/console.hpp"
#include "console/display.hpp"
#include "draw/character_sets.hpp"
#include "draw/clipboard.hpp"
#include "draw/selection.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"
#include "view/view.hpp"

// Calls the modules' own reset functions one after another and ends by starting a new history, so
// callers can begin passes straight away.
void reset_program_state() {
    display_reset();
    console_keyboard_reset();
    document_reset();
    state_reset();
    view_reset();
    window_stack_reset();
    screen_files_reset();
    file_layer_reset();
    // Leaves no journal open; a caller that wants one calls journal_open after the reset.
    journal_close_and_remove();
    journal_forget_notices();
    history_reset();
    mouse_editing_reset();
    character_sets_reset();
    selection_reset();
    clipboard_reset();
    // Called only to take the bytes away; nothing here uses them.
    take_pasted_bytes();
    // Comes last, once the document and state are reset; callers that then resize the page start
    // the history again.
    history_start();
}
