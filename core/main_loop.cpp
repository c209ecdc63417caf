// Program start, the editing loop and its direct keys, and the quit sequence.
// Every direct key and the command it runs stands in one of the two tables below.
#include "core/main_loop.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "console/console.hpp"
#include "console/display.hpp"
#include "core/disk_error.hpp"
#include "core/document.hpp"
#include "core/editor_commands.hpp"
#include "core/history.hpp"
#include "core/journal.hpp"
#include "core/journal_notices.hpp"
#include "core/kept_drawings.hpp"
#include "core/keys.hpp"
#include "core/menu_system.hpp"
#include "core/mouse_editing.hpp"
#include "core/pasted_text.hpp"
#include "core/plot.hpp"
#include "core/read_key.hpp"
#include "core/recovery.hpp"
#include "core/screen_commands.hpp"
#include "core/state.hpp"
#include "core/view.hpp"
#include "draw/area_ops.hpp"
#include "draw/character_sets.hpp"
#include "draw/clipboard.hpp"
#include "draw/clipboard_text.hpp"
#include "draw/pen_colours.hpp"
#include "draw/selection.hpp"
#include "draw/toggles.hpp"
#include "draw/toolbox.hpp"
#include "files/export_dialog.hpp"
#include "files/file_layer.hpp"
#include "files/file_selection.hpp"
#include "files/header_editor.hpp"
#include "files/screen_files.hpp"
#include "ui/dialogs.hpp"
#include "ui/help.hpp"
#include "ui/window.hpp"

namespace {

// What the console looked like at start, for the quit sequence.
struct StartScreen {
    uint8_t text_attribute = 7;
    uint8_t text_mode = 3;
    uint8_t cursor_col = 0, cursor_row = 0;
    uint8_t cells[max_page_size] = {};
} start_screen;

constexpr bool is_letter_key(KeyCode key, char lower) { return key == lower || key == lower - 32; }

// Command keys; a letter answers to both cases. 'q', 'b' and Enter are handled
// before this table because they end the pass.
struct CommandKey {
    KeyCode key;
    void (*action)();
};
constexpr CommandKey command_keys[] = {
    {'*', fill_page},          {'m', switch_screen_mode},  {'x', type_text},
    {'l', load_page},          {'u', restore_page},        {'r', find_and_replace},
    {'b', open_bits_and_bobs}, {'c', pick_current_colour}, {'s', pick_current_symbol},
    {'w', save_page},          {'d', toggles_window},      {'f', choose_file_format},
    {'h', header_editor},      {key::f1, show_help},       {'t', symbol_toolbox},
    {'n', choose_page_file},   {'i', show_information},    {'p', select_page},
    {'o', optimize_page},      {'e', toggle_flashing},     {'a', choose_border_colour},
    {key::f2, typed_symbol},   {'g', export_dialog},
};

// A build for measuring what the history and the journal cost leaves both out.
#ifdef MORVEX_WITHOUT_HISTORY
constexpr bool keeps_history = false;
#else
constexpr bool keeps_history = true;
#endif

void undo_step() { history_undo(); }
void redo_step() { history_redo(); }

// Ctrl-Z and Ctrl-Y arrive as plain characters 26 and 25.
constexpr CommandKey history_keys[] = {{26, undo_step}, {25, redo_step}};

// Function keys, run after the half-block geometry step.
constexpr CommandKey function_keys[] = {
    {key::f3, enter_hex_colour}, {key::f4, rename_page_file}, {key::f5, ask_paint_flag},
    {key::f6, toggle_draw_flag}, {key::f7, toggle_erase},
};

// Keys with modifiers that have a meaning of their own in the editor: the ten glyphs
// of the character set in use on Shift-F1 to Shift-F10, and on Alt-1 to Alt-0 for
// terminals that send no Shift with the F-keys; Alt-, and Alt-. step through the sets.
struct ModifiedCommandKey {
    ModifiedKey key;
    void (*action)(int);
    int argument;
    PassKind kind;  // how the pass joins the step before
};
constexpr ModifiedCommandKey modified_command_keys[] = {
    {key::shift_f(1), character_set_plot, 0, PassKind::space},
    {key::shift_f(2), character_set_plot, 1, PassKind::space},
    {key::shift_f(3), character_set_plot, 2, PassKind::space},
    {key::shift_f(4), character_set_plot, 3, PassKind::space},
    {key::shift_f(5), character_set_plot, 4, PassKind::space},
    {key::shift_f(6), character_set_plot, 5, PassKind::space},
    {key::shift_f(7), character_set_plot, 6, PassKind::space},
    {key::shift_f(8), character_set_plot, 7, PassKind::space},
    {key::shift_f(9), character_set_plot, 8, PassKind::space},
    {key::shift_f(10), character_set_plot, 9, PassKind::space},
    {key::with_alt('1'), character_set_plot, 0, PassKind::space},
    {key::with_alt('2'), character_set_plot, 1, PassKind::space},
    {key::with_alt('3'), character_set_plot, 2, PassKind::space},
    {key::with_alt('4'), character_set_plot, 3, PassKind::space},
    {key::with_alt('5'), character_set_plot, 4, PassKind::space},
    {key::with_alt('6'), character_set_plot, 5, PassKind::space},
    {key::with_alt('7'), character_set_plot, 6, PassKind::space},
    {key::with_alt('8'), character_set_plot, 7, PassKind::space},
    {key::with_alt('9'), character_set_plot, 8, PassKind::space},
    {key::with_alt('0'), character_set_plot, 9, PassKind::space},
    {key::alt_comma, character_set_step, -1, PassKind::move},
    {key::alt_period, character_set_step, +1, PassKind::move},
    {key::ctrl_page_up, page_view, -1, PassKind::move},
    {key::ctrl_page_down, page_view, +1, PassKind::move},
    {key::with_alt('s'), [](int) { change_canvas_size(); }, 0, PassKind::command},
    {key::with_alt('c'), [](int) { choose_pen_colours(); }, 0, PassKind::command},
    {key::with_alt('C'), [](int) { choose_pen_colours(); }, 0, PassKind::command},
};

// The selection's and the clipboard's keys, which the PC's editor left without a
// meaning: Shift with a cursor key selects from the cursor; Ctrl-C copies, Ctrl-X
// cuts, Delete blanks and Ctrl-F fills the selection, Alt-m lifts it to be moved;
// Ctrl-V floats the clipboard.
// While a paste floats, the cursor keys move it, Enter stamps it, Escape leaves it,
// Alt-h and Alt-v flip it, Alt-r turns it round and Alt-t makes its spaces transparent.
struct ClipboardKey {
    ModifiedKey key;
    void (*action)();
    PassKind kind;
};
constexpr KeyCode ctrl_c = 3, ctrl_f = 6, ctrl_v = 22, ctrl_x = 24;

// A copy or a cut goes to the terminal's clipboard too.
void copy_selection() {
    if (clipboard_copy()) clipboard_text_offer(clipboard());
}
void cut_selection() {
    if (clipboard_cut()) clipboard_text_offer(clipboard());
}
// Whether the left button went down over the floating paste: only its release stamps.
struct FloatingDrag {
    bool pressed = false;
} floating_drag;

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
// A stamp right after its cut, with only moves between, completes a move: one step.
void stamp_clipboard() {
    if (keeps_history && clipboard_cut_pending()) history_continue_step();
    clipboard_forget_cut();
    clipboard_stamp();
}
void flip_clipboard_across() { clipboard_turn(ClipboardTurn::flip_horizontal); }
void flip_clipboard_down() { clipboard_turn(ClipboardTurn::flip_vertical); }
void turn_clipboard_round() { clipboard_turn(ClipboardTurn::rotate_half); }

constexpr ClipboardKey clipboard_keys[] = {
    {ctrl_c, copy_selection, PassKind::move},
    {ctrl_x, cut_selection, PassKind::command},
    {ctrl_v, float_clipboard, PassKind::move},
    {key::del, erase_selection, PassKind::command},
    {ctrl_f, fill_selection, PassKind::command},
    {key::with_alt('m'), lift_selection, PassKind::command},
    {key::with_alt('M'), lift_selection, PassKind::command},
};
constexpr ClipboardKey floating_keys[] = {
    {key::enter, stamp_clipboard, PassKind::command},
    {key::escape, clipboard_leave, PassKind::move},
    {key::with_alt('h'), flip_clipboard_across, PassKind::move},
    {key::with_alt('H'), flip_clipboard_across, PassKind::move},
    {key::with_alt('v'), flip_clipboard_down, PassKind::move},
    {key::with_alt('V'), flip_clipboard_down, PassKind::move},
    {key::with_alt('r'), turn_clipboard_round, PassKind::move},
    {key::with_alt('R'), turn_clipboard_round, PassKind::move},
    {key::with_alt('t'), clipboard_toggle_transparent, PassKind::move},
    {key::with_alt('T'), clipboard_toggle_transparent, PassKind::move},
    {ctrl_v, float_clipboard, PassKind::move},
};

// The cursor keys as steps in plot units; a diagonal moves only where both of its
// steps stay on the page, as the plain keys do.
struct CursorStep {
    KeyCode key;
    int dx, dy;
};
constexpr CursorStep cursor_steps[] = {
    {key::up, 0, -1},    {key::down, 0, 1},     {key::left, -1, 0}, {key::right, 1, 0},
    {key::home, -1, -1}, {key::page_up, 1, -1}, {key::end, -1, 1},  {key::page_down, 1, 1},
};

template <typename Table>
const auto* find_key(const Table& table, ModifiedKey key) {
    for (const auto& entry : table)
        if (entry.key == key) return &entry;
    return static_cast<decltype(&table[0])>(nullptr);
}

// The step of a cursor key with Shift, and of a plain one too with `plain_too`.
const CursorStep* cursor_step_of(ModifiedKey key, bool plain_too) {
    if ((key & ~ModifiedKey{0xFFFF}) == key::shift || (plain_too && key <= 0xFFFF))
        return find_key(cursor_steps, key & 0xFFFF);
    return nullptr;
}

// Moves the cursor without plotting: a selection or a floating paste follows it.
void step_cursor(const CursorStep& step) {
    const int x = editor.cursor_x + step.dx, y = editor.cursor_y + step.dy;
    if (x < 0 || x >= editor.plot_columns || y < 0 || y >= editor.plot_rows) return;
    editor.cursor_x = static_cast<int16_t>(x);
    editor.cursor_y = static_cast<int16_t>(y);
}

const ModifiedCommandKey* modified_command_of(ModifiedKey key) {
    for (const auto& command : modified_command_keys)
        if (command.key == key) return &command;
    return nullptr;
}

constexpr bool matches(const CommandKey& command, KeyCode key) {
    if (command.key >= 'a' && command.key <= 'z') return is_letter_key(key, static_cast<char>(command.key));
    return command.key == key;
}

// The command key table by key code, so that a key finds its command without a walk
// of the table: the entry's index, or -1. The first entry that matches wins.
constexpr size_t key_codes = 512;  // characters, and 256 + a scan code
constexpr std::array<int8_t, key_codes> command_index = [] {
    std::array<int8_t, key_codes> index{};
    for (size_t key = 0; key < key_codes; ++key) {
        index[key] = -1;
        for (size_t i = 0; i < std::size(command_keys) && index[key] < 0; ++i)
            if (matches(command_keys[i], static_cast<KeyCode>(key))) index[key] = static_cast<int8_t>(i);
    }
    return index;
}();

const CommandKey* command_of(KeyCode key) {
    const int i = key < key_codes ? command_index[key] : -1;
    return i < 0 ? nullptr : &command_keys[i];
}

// Moves the cursor for a cursor key; returns nothing, keys without a move are ignored.
void move_cursor(KeyCode key) {
    int16_t& x = editor.cursor_x;
    int16_t& y = editor.cursor_y;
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
        case '1':
            x = 0;
            y = static_cast<int16_t>(rows - 1);
            break;
        case '2': y = static_cast<int16_t>(rows - 1); break;
        case '3':
            x = static_cast<int16_t>(columns - 1);
            y = static_cast<int16_t>(rows - 1);
            break;
        case '4': x = 0; break;
        case '6': x = static_cast<int16_t>(columns - 1); break;
        case '7':
            x = 0;
            y = 0;
            break;
        case '8': y = 0; break;
        case '9':
            x = static_cast<int16_t>(columns - 1);
            y = 0;
            break;
        default: break;
    }
}

// Undoes the plot units of a half-block mode that was left this pass.
void settle_half_block_geometry() {
    if (editor.half_block_mode != editor.seen_half_block_mode)
        set_half_block_geometry(editor.half_block_mode);
}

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

void diagonal_step(int dx, int dy) {
    editor.cursor_x = static_cast<int16_t>(editor.cursor_x + dx);
    record_move(editor.cursor_x, editor.cursor_y);
    if (editor.line_draw_mode != 0 && editor.draw_flag == 1) plot(editor.cursor_x, editor.cursor_y);
    editor.cursor_y = static_cast<int16_t>(editor.cursor_y + dy);
}

namespace {

// One pass's key after it has been read; false when quitting was confirmed.
bool run_pass_key(KeyCode key) {
    if (key == key::escape && menu_system()) return false;
    move_cursor(key);
    record_move(editor.cursor_x, editor.cursor_y);
    if (key == key::space || editor.draw_flag == 1 || (key == key::enter && area_operation.steps_left == 0))
        plot(editor.cursor_x, editor.cursor_y);

    if ((is_letter_key(key, 'b') || key == key::enter) && area_operation.steps_left > 0) {
        advance_area_operation();
        return true;
    }
    if (is_letter_key(key, 'q')) {
        if (confirm_quit()) return false;
    } else {
        if (const CommandKey* command = command_of(key)) command->action();
    }
    settle_half_block_geometry();
    for (const auto& command : function_keys)
        if (command.key == key) command.action();
    return true;
}

// How a pass's changes may join the step before: every key that runs a command ends
// the step in progress; cursor keys and Space plot.
PassKind pass_kind(KeyCode key, bool drawing_before) {
    const auto in = [key](const auto& table) {
        return std::any_of(std::begin(table), std::end(table),
                           [key](const CommandKey& c) { return matches(c, key); });
    };
    if (key == key::escape || key == key::enter || is_letter_key(key, 'q') || command_of(key) ||
        in(function_keys))
        return PassKind::command;
    if (drawing_before && editor.draw_flag == 1) return PassKind::trail;
    return key == key::space ? PassKind::space : PassKind::move;
}

// Ends a pass that ran no key of the tables above.
void end_pass(PassKind kind) {
    if (keeps_history) {
        history_end_pass(kind);
        journal_end_pass();
    }
}

// A paste is read as art and floats at the cursor; it is never typed as keys.
void float_pasted_art(const std::string& pasted) {
    keep_pasted_bytes(pasted);
    if (std::optional<Clipboard> art = clipboard_text_read(take_pasted_bytes())) {
        selection_clear();
        clipboard_set(std::move(*art));
        floating_drag.pressed = false;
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
        floating_drag.pressed = true;
        return PassKind::move;
    }
    if (mouse.action == MouseAction::release && floating_drag.pressed) {
        floating_drag.pressed = false;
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
    if (const ClipboardKey* command = find_key(floating_keys, key)) {
        command->action();
        end_pass(command->kind);
        return true;
    }
    if (const CursorStep* step = cursor_step_of(key, true)) {
        step_cursor(*step);
        end_pass(PassKind::move);
        return true;
    }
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
    if (const CursorStep* step = cursor_step_of(key, false)) {
        selection_begin();
        step_cursor(*step);
        end_pass(PassKind::move);
        return true;
    }
    if (const ClipboardKey* command = find_key(clipboard_keys, key)) {
        command->action();
        end_pass(command->kind);
        return true;
    }
    if (reaches_pc_reads(event.key) && !modified_command_of(key)) {
        selection_clear();
        // Moving to where the cut goes keeps it waiting for its stamp; a plot does not.
        if (!cursor_step_of(key, true) || editor.draw_flag == 1) clipboard_forget_cut();
    }
    return false;
}

// A key that has a meaning only with its modifiers; false when the pass is the
// table's to run. A key the PC's keyboard has no code for (Alt-x, Ctrl-Left) does
// nothing here.
bool run_modified_event(const InputEvent& event) {
    if (event.kind != InputEvent::Kind::key) return false;
    if (const ModifiedCommandKey* command = modified_command_of(modified_key_of(event.key))) {
        command->action(command->argument);
        end_pass(command->kind);
        return true;
    }
    if (reaches_pc_reads(event.key)) return false;
    end_pass(PassKind::move);
    return true;
}

}  // namespace

bool main_loop_pass() {
    place_editor_cursor();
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
            if (keeps_history) {
                history_end_pass(PassKind::command);
                journal_end_pass();
                journal_notices_show();
            }
            return true;
        }
        key = *wheel_key;
    }
    // Undo and redo come before the plot a pass starts with: they must not draw.
    for (const auto& command : history_keys)
        if (command.key == key) {
            command.action();
            return true;
        }
    const bool drawing_before = editor.draw_flag == 1;
    const bool going_on = run_pass_key(key);
    if (keeps_history) {
        history_end_pass(pass_kind(key, drawing_before));
        journal_end_pass();
        if (going_on) journal_notices_show();
    }
    return going_on;
}

void load_command_line_files(int count, char** names) {
    for (int i = 0; i < count && i < page_count; ++i) {
        file_names[i] = names[i];
        file_formats[i] = format_guess;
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
    while (main_loop_pass()) {
    }
    quit_sequence();
    return 0;
}
