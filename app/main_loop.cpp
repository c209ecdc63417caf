// Program start, the editing loop and the quit sequence. A key's pass finds its
// command in the command table and runs it where the entry's stage says; how the pass
// joins the undo step before comes from the same entry.
#include "app/main_loop.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <utility>

#include "app/clipboard_commands.hpp"
#include "app/command_table.hpp"
#include "app/cursor_commands.hpp"
#include "app/disk_error.hpp"
#include "app/journal_notices.hpp"
#include "app/kept_drawings.hpp"
#include "app/menu_system.hpp"
#include "app/mouse_editing.hpp"
#include "app/pasted_text.hpp"
#include "app/recovery.hpp"
#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "draw/character_sets.hpp"
#include "draw/clipboard.hpp"
#include "draw/clipboard_text.hpp"
#include "draw/selection.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/plot.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "platform/memory.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"
#include "view/read_key.hpp"
#include "view/view.hpp"

namespace {

// What the console looked like at start, for the quit sequence.
struct StartScreen {
    uint8_t text_attribute = 7;
    uint8_t text_mode = 3;
    uint8_t cursor_col = 0, cursor_row = 0;
    uint8_t cells[max_page_size] = {};
} start_screen;

constexpr bool keeps_history = history_kept;

// The editor's cursor on its page cell; with no window open, nothing covers the page.
void place_editor_cursor() {
    const CellPosition cell = cell_under(editor.cursor_x, editor.cursor_y);
    view_place_cursor(cell.col, cell.row);
    if (window_stack.top == -1) console_uncover_page(editor.current_page);
}

void show_title_window() {
    open_window(10, 6, 60, 13, ui_colour(UiSlot::title_window), framed_window, nullptr);
    window_puts("\n                        M O R V E X\n\n");
    window_puts("                      MORVEX\n\n");
    window_puts("              Press F1 for help, ESC for menu\n\n");
    window_puts("                 Press any key to continue\n");
    console_wait_any_key();
    close_window();
}

void record_start_screen() {
    start_screen.text_attribute = console_state.text_attribute;
    start_screen.text_mode = console_state.text_mode;
    start_screen.cursor_col = console_state.cursor_col[console_state.shown_page];
    start_screen.cursor_row = console_state.cursor_row[console_state.shown_page];
    const int width = columns_of_mode(console_state.text_mode);
    std::memcpy(start_screen.cells, display_memory.page(console_state.shown_page), page_size_of(width));
}

void quit_sequence() {
    console_set_text_mode(start_screen.text_mode);
    console_set_text_attribute(start_screen.text_attribute);
    console_clear_screen();
    console_set_cursor(0, start_screen.cursor_col, start_screen.cursor_row);
    editor.screen_width = static_cast<uint8_t>(columns_of_mode(start_screen.text_mode));
    std::memcpy(display_memory.page(0), start_screen.cells, page_size_of(editor.screen_width));
    const JournalKept kept = journal_close_at_quit();
    console_backend().stop();
    std::fputs("Thank you for using MORVEX\n", stdout);
    std::fflush(stdout);
    std::fputs(journal_notices_kept_text(kept).c_str(), stderr);
}

}  // namespace

void start_up(bool files_given) {
    file_set_device_error_handler(disk_error_handler);
    set_default_file_names();
    if (!allocate_page_buffers())
        console_fatal_exit("MORVEX internal error: Not enough memory to define arrays\n\n", 1);

    console_sound(0);
    console_delay(0);
    console_nosound();
    console_set_text_attribute(0x07);
    console_clear_screen();
    // The blank screen is the blank page: what loads onto it shows at once.
    console_uncover_page(console_state.shown_page);
    view_install();
    view_set_unsaved_source(journal_page_unsaved);
    view_set_character_set_source(character_set_glyphs);
    std::fill(line_draw_map.begin(), line_draw_map.end(), 0);
    if (const int error_number = load_colour_file()) error_box(file_error_message(error_number));
    if (files_given) return;
    show_title_window();
}

namespace {

using Stage = CommandStage;

// What the pass in progress runs, and how it joined the step before.
PassRecord last_pass;

// Ends a key's pass as its command's entry says, and notes how.
void end_command_pass(const CommandEntry& entry, bool drawing_before) {
    last_pass.kind = command_pass_kind(entry, drawing_before, editor.draw_flag == 1);
    if (keeps_history && last_pass.kind) {
        history_end_pass(*last_pass.kind);
        journal_end_pass();
    }
}

// Ends a pass of the mouse or a paste, which have no command of the table.
void end_pass(PassKind kind) {
    last_pass.kind = kind;
    if (keeps_history) {
        history_end_pass(kind);
        journal_end_pass();
    }
}

// A command that takes its key's whole pass: no move and no plot.
bool run_alone(const CommandBinding& command) {
    last_pass.command = command.entry->name;
    command.entry->run(command.argument);
    end_command_pass(*command.entry, false);
    return true;
}

// The command of a PC key: an area operation waiting for its corner takes its keys
// first.
CommandBinding pc_command_of(KeyCode key) {
    if (area_operation.steps_left > 0)
        if (const auto command = command_find(Keymap::area, key)) return *command;
    if (const auto command = command_find(Keymap::editing, key)) return *command;
    static const CommandEntry& unbound = command_named("unbound-key");
    return {&unbound, 0};
}

// One PC key's pass after it has been read; false when quitting was confirmed.
bool run_pass_key(const CommandBinding& command) {
    const CommandEntry& entry = *command.entry;
    if (entry.stage == Stage::menu && menu_system()) return false;
    if (entry.stage == Stage::move) entry.run(command.argument);
    record_move(editor.cursor_x, editor.cursor_y);
    if (entry.stage == Stage::plot || editor.draw_flag == 1) plot(editor.cursor_x, editor.cursor_y);
    if (entry.stage == Stage::area) {
        entry.run(command.argument);
        return true;
    }
    if (entry.stage == Stage::command && entry.run(command.argument)) return false;
    settle_half_block_geometry();
    if (entry.stage == Stage::settled) entry.run(command.argument);
    return true;
}

// A paste is read as art and floats at the cursor; it is never typed as keys.
void float_pasted_art(const std::string& pasted) {
    keep_pasted_bytes(pasted);
    if (std::optional<Clipboard> art = clipboard_text_read(take_pasted_bytes())) {
        selection_clear();
        clipboard_set(std::move(*art));
        clipboard_commands_hold(false);
        clipboard_float();
    }
}

// The mouse over a floating paste: a press or a drag carries it to the pointer, and
// the release stamps it there. The wheel moves it as the cursor keys would.
// How the pass ends, or nothing when the event is the editor's to run (a right press
// picks up the symbol and colour as ever).
std::optional<PassKind> run_floating_mouse(const MouseEvent& mouse) {
    if (mouse.action == MouseAction::wheel_up || mouse.action == MouseAction::wheel_down) {
        if (const auto key = mouse_editing_event(mouse))
            if (const CursorStep* step = cursor_step_of(*key, true)) step_cursor(*step);
        return PassKind::move;
    }
    const bool left = mouse.button == MouseButton::left;
    if ((mouse.action == MouseAction::press || mouse.action == MouseAction::drag) && left) {
        const PlotPosition p = mouse_plot_position(mouse);
        editor.cursor_x = p.x;
        editor.cursor_y = p.y;
        clipboard_commands_hold(true);
        return PassKind::move;
    }
    if (mouse.action == MouseAction::release && clipboard_commands_held()) {
        clipboard_commands_hold(false);
        stamp_clipboard();
        return PassKind::command;
    }
    if (mouse.button == MouseButton::right) return std::nullopt;
    return PassKind::move;
}

// A drag with the middle button, or with Alt and the left one, selects from where it
// was pressed to the pointer.
bool run_selecting_mouse(const MouseEvent& mouse) {
    const bool selecting = mouse.button == MouseButton::middle ||
                           (mouse.button == MouseButton::left && (mouse.modifiers & mouse_modifier::alt));
    if (!selecting || (mouse.action != MouseAction::press && mouse.action != MouseAction::drag)) return false;
    const PlotPosition p = mouse_plot_position(mouse);
    if (mouse.action == MouseAction::press) selection_begin_at(cell_under(p.x, p.y));
    editor.cursor_x = p.x;
    editor.cursor_y = p.y;
    return true;
}

// A key while a paste floats: its own keys and the cursor keys; any other key lets
// the paste go and does what it does. True when the pass is done.
bool run_floating_key(ModifiedKey key) {
    if (const auto command = command_find(Keymap::floating, key)) return run_alone(*command);
    clipboard_leave();
    return false;
}

// The selection's and the clipboard's events; false when the pass is the other
// tables' to run. Any other key that the PC's keyboard has ends the selection first.
bool run_clipboard_event(const InputEvent& event) {
    if (event.kind == InputEvent::Kind::paste) {
        float_pasted_art(event.pasted);
        end_pass(PassKind::move);
        return true;
    }
    if (event.kind == InputEvent::Kind::mouse) {
        std::optional<PassKind> kind;
        if (clipboard_floating())
            kind = run_floating_mouse(event.mouse);
        else if (run_selecting_mouse(event.mouse))
            kind = PassKind::move;
        if (kind) {
            end_pass(*kind);
            return true;
        }
        if (event.mouse.action == MouseAction::press) {
            selection_clear();
            clipboard_forget_cut();
        }
        return false;
    }
    if (event.kind != InputEvent::Kind::key) return false;
    const ModifiedKey key = modified_key_of(event.key);
    if (clipboard_floating() && run_floating_key(key)) return true;
    if (const auto command = command_find(Keymap::selection, key)) return run_alone(*command);
    if (reaches_pc_reads(event.key) && !command_find(Keymap::modified, key)) {
        selection_clear();
        // Moving to where the cut goes keeps it waiting for its stamp; a plot does not.
        if (!cursor_step_of(key, true) || editor.draw_flag == 1) clipboard_forget_cut();
    }
    return false;
}

// A key that has a meaning only with its modifiers; false when the pass is the
// PC keys' to run. A key the PC's keyboard has no code for (Alt-x, Ctrl-Left) does
// nothing here.
bool run_modified_event(const InputEvent& event) {
    if (event.kind != InputEvent::Kind::key) return false;
    if (const auto command = command_find(Keymap::modified, modified_key_of(event.key)))
        return run_alone(*command);
    if (reaches_pc_reads(event.key)) return false;
    static const CommandEntry& unknown = command_named("unknown-key");
    return run_alone({&unknown, 0});
}

}  // namespace

PassRecord main_loop_last_pass() { return last_pass; }

bool main_loop_pass() {
    place_editor_cursor();
    last_pass = {};
    if (keeps_history) history_begin_pass();
    const InputEvent event = read_editor_event();
    if (run_clipboard_event(event)) return true;
    if (run_modified_event(event)) return true;
    KeyCode key = key_code_of(event.key);
    if (event.kind == InputEvent::Kind::mouse) {
        const auto wheel_key = mouse_editing_event(event.mouse);
        if (!wheel_key) {
            settle_half_block_geometry();
            // A click ends the step in progress; a drag's passes join the step it began.
            last_pass.kind = PassKind::command;
            if (keeps_history) {
                history_end_pass(PassKind::command);
                journal_end_pass();
                journal_notices_show();
            }
            return true;
        }
        key = *wheel_key;
    }
    // Undo and redo take their step themselves, before the plot a pass starts with.
    if (const auto command = command_find(Keymap::history, key)) {
        last_pass.command = command->entry->name;
        command->entry->run(command->argument);
        return true;
    }
    const CommandBinding command = pc_command_of(key);
    last_pass.command = command.entry->name;
    const bool drawing_before = editor.draw_flag == 1;
    const bool going_on = run_pass_key(command);
    end_command_pass(*command.entry, drawing_before);
    if (keeps_history && going_on) journal_notices_show();
    return going_on;
}

void load_command_line_files(int count, char** names) {
    for (int i = 0; i < count && i < page_count; ++i) {
        page_record(i).file_name = names[i];
        page_record(i).file_format = format_guess;
        document_select_page(i);
        load_page();
    }
    document_select_page(0);
    // The map describes the current page, not the last page loaded.
    rebuild_line_draw_map();
}

int run_program(int argc, char** argv, bool choose_kept) {
    record_start_screen();
    const int names = argc - 1;
    start_up(names > 0);
    if (names > 0) load_command_line_files(names, argv + 1);
    kept_drawings_expire(std::time(nullptr));
    // A recovered journal brings its history and carries on as this session's.
    const bool kept_opened = keeps_history && choose_kept && kept_drawings_choose();
    if (keeps_history && !kept_opened && !recovery_offer_journals()) {
        history_start();
        journal_open();
    }
    journal_notices_show();
    // Loading and starting the journal freed megabytes of scratch for a large piece.
    give_back_free_memory();
    while (main_loop_pass()) {
    }
    quit_sequence();
    return 0;
}
