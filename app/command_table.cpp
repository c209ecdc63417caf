// The one table of MORVEX's named commands: for each command its keys, its place in
// the menus and how the pass that runs it joins the undo step before.
#include "app/command_table.hpp"

#include <cstdlib>

#include "app/clipboard_commands.hpp"
#include "app/cursor_commands.hpp"
#include "app/editor_commands.hpp"
#include "app/screen_commands.hpp"
#include "draw/area_ops.hpp"
#include "draw/character_sets.hpp"
#include "draw/clipboard.hpp"
#include "draw/pen_colours.hpp"
#include "draw/toggles.hpp"
#include "draw/toolbox.hpp"
#include "files/export_dialog.hpp"
#include "files/file_selection.hpp"
#include "files/header_editor.hpp"
#include "files/screen_files.hpp"
#include "model/plot.hpp"
#include "ui/help.hpp"

bool CommandRun::operator()(int argument) const {
    if (plain_) plain_();
    if (with_argument_) with_argument_(argument);
    return quits_ && quits_();
}

namespace {

using enum Keymap;
using Stage = CommandStage;

// How each kind of pass joins the step before.
constexpr UndoKind ends_step{PassKind::command};
constexpr UndoKind moves{PassKind::move};
constexpr UndoKind spaces{PassKind::space};
constexpr UndoKind own_step{};  // undo and redo take their step themselves
// A PC key that plots only with the draw flag on, and Space, join a draw-flag trail.
constexpr UndoKind trail_or_moves{PassKind::move, true};
constexpr UndoKind trail_or_spaces{PassKind::space, true};

constexpr KeyCode ctrl_c = 3, ctrl_f = 6, ctrl_v = 22, ctrl_x = 24, ctrl_y = 25, ctrl_z = 26;

// A cursor key's binding gives its command the plain key, which names the step.
constexpr KeyBinding cursor_key(Keymap map, ModifiedKey key) {
    return {map, key, static_cast<int16_t>(key & 0xFFFF)};
}
constexpr KeyBinding select_key(KeyCode key) { return cursor_key(selection, key | key::shift); }

// The PC editor's keys come in the order that they are tested in, which is also the
// order of the first match; 'b' and Enter meet the area operation's keys first.
constexpr CommandEntry commands[] = {
    {"menu", {}, Stage::menu, ends_step, {{editing, key::escape}}, {}},
    {"cursor",
     move_cursor,
     Stage::move,
     trail_or_moves,
     {cursor_key(editing, key::up), cursor_key(editing, key::left), cursor_key(editing, key::right),
      cursor_key(editing, key::down), cursor_key(editing, key::page_down), cursor_key(editing, key::home),
      cursor_key(editing, key::page_up), cursor_key(editing, key::end), cursor_key(editing, '1'),
      cursor_key(editing, '2'), cursor_key(editing, '3'), cursor_key(editing, '4'), cursor_key(editing, '6'),
      cursor_key(editing, '7'), cursor_key(editing, '8'), cursor_key(editing, '9')},
     {}},
    {"plot",
     plot_at_cursor,
     Stage::plot,
     trail_or_spaces,
     {{editing, key::space}},
     {'D', 'P', MenuRun::closed}},
    {"plot-and-end-step", plot_at_cursor, Stage::plot, ends_step, {{editing, key::enter}}, {}},
    {"fill-page", fill_page, Stage::command, ends_step, {{editing, '*'}}, {'S', 'C', MenuRun::closed}},
    {"screen-mode",
     switch_screen_mode,
     Stage::command,
     ends_step,
     {{editing, 'm'}},
     {'S', 'S', MenuRun::closed}},
    {"type-text", type_text, Stage::command, ends_step, {{editing, 'x'}}, {'D', 'T', MenuRun::closed}},
    {"load-page", load_page, Stage::command, ends_step, {{editing, 'l'}}, {'F', 'L', MenuRun::closed}},
    {"restore-page", restore_page, Stage::command, ends_step, {{editing, 'u'}}, {'S', 'R', MenuRun::closed}},
    {"find-and-replace",
     find_and_replace,
     Stage::command,
     ends_step,
     {{editing, 'r'}},
     {'O', 'F', MenuRun::closed}},
    {"next-area-corner",
     advance_area_operation,
     Stage::area,
     ends_step,
     {{area, 'b'}, {area, key::enter}},
     {}},
    {"bits-and-bobs",
     open_bits_and_bobs,
     Stage::command,
     ends_step,
     {{editing, 'b', 0}},
     {'D', 'B', MenuRun::open, 1}},
    {"pick-colour",
     pick_current_colour,
     Stage::command,
     ends_step,
     {{editing, 'c'}},
     {'C', 'C', MenuRun::open}},
    {"pick-symbol", pick_current_symbol, Stage::command, ends_step, {{editing, 's'}}, {}},
    {"save-page", save_page, Stage::command, ends_step, {{editing, 'w'}}, {'F', 'S', MenuRun::closed}},
    {"quit", confirm_quit, Stage::command, ends_step, {{editing, 'q'}}, {'O', 'Q', MenuRun::open}},
    {"toggles", toggles_window, Stage::command, ends_step, {{editing, 'd'}}, {'C', 'T', MenuRun::open}},
    {"file-format",
     choose_file_format,
     Stage::command,
     ends_step,
     {{editing, 'f'}},
     {'F', 'C', MenuRun::open}},
    // The header editor leaves the console writing in grey.
    {"header-editor",
     header_editor,
     Stage::command,
     ends_step,
     {{editing, 'h'}},
     {'O', 'H', MenuRun::open_recoloured}},
    // F1 arrives at the menu as its scan code 59, which is ';'.
    {"help", show_help, Stage::command, ends_step, {{editing, key::f1}}, {'O', ';', MenuRun::open}},
    {"symbol-toolbox",
     symbol_toolbox,
     Stage::command,
     ends_step,
     {{editing, 't'}},
     {'D', 'S', MenuRun::open}},
    {"choose-file", choose_page_file, Stage::command, ends_step, {{editing, 'n'}}, {'F', 'E', MenuRun::open}},
    {"information",
     show_information,
     Stage::command,
     ends_step,
     {{editing, 'i'}},
     {'S', 'I', MenuRun::closed}},
    {"select-page", select_page, Stage::command, ends_step, {{editing, 'p'}}, {'S', 'P', MenuRun::closed}},
    {"optimize", optimize_page, Stage::command, ends_step, {{editing, 'o'}}, {'O', 'O', MenuRun::closed}},
    // Flashing runs on the bare page, so the user sees its colours change.
    {"flashing", toggle_flashing, Stage::command, ends_step, {{editing, 'e'}}, {'C', 'F', MenuRun::closed}},
    {"border-colour", choose_border_colour, Stage::command, ends_step, {{editing, 'a'}}, {}},
    {"typed-symbol", typed_symbol, Stage::command, ends_step, {{editing, key::f2}}, {}},
    {"export", export_dialog, Stage::command, ends_step, {{editing, 'g'}}, {}},
    {"hex-colour", enter_hex_colour, Stage::settled, ends_step, {{editing, key::f3}}, {}},
    {"rename-file", rename_page_file, Stage::settled, ends_step, {{editing, key::f4}}, {}},
    {"paint-flag", ask_paint_flag, Stage::settled, ends_step, {{editing, key::f5}}, {}},
    {"draw-flag", toggle_draw_flag, Stage::settled, ends_step, {{editing, key::f6}}, {}},
    {"erase", toggle_erase, Stage::settled, ends_step, {{editing, key::f7}}, {}},
    // Unlike 's', the drawing menu's entry keeps a half-block mode on.
    {"change-symbol", change_symbol, Stage::command, ends_step, {}, {'D', 'C', MenuRun::open}},

    // Undo and redo come before the plot a pass starts with: they must not draw.
    {"undo", undo_step, Stage::history, own_step, {{history, ctrl_z}}, {}},
    {"redo", redo_step, Stage::history, own_step, {{history, ctrl_y}}, {}},

    // The ten glyphs of the character set in use on Shift-F1 to Shift-F10, and on
    // Alt-1 to Alt-0 for terminals that send no Shift with the F-keys.
    {"plot-glyph",
     character_set_plot,
     Stage::alone,
     spaces,
     {{modified, key::shift_f(1), 0},    {modified, key::shift_f(2), 1},    {modified, key::shift_f(3), 2},
      {modified, key::shift_f(4), 3},    {modified, key::shift_f(5), 4},    {modified, key::shift_f(6), 5},
      {modified, key::shift_f(7), 6},    {modified, key::shift_f(8), 7},    {modified, key::shift_f(9), 8},
      {modified, key::shift_f(10), 9},   {modified, key::with_alt('1'), 0}, {modified, key::with_alt('2'), 1},
      {modified, key::with_alt('3'), 2}, {modified, key::with_alt('4'), 3}, {modified, key::with_alt('5'), 4},
      {modified, key::with_alt('6'), 5}, {modified, key::with_alt('7'), 6}, {modified, key::with_alt('8'), 7},
      {modified, key::with_alt('9'), 8}, {modified, key::with_alt('0'), 9}},
     {}},
    {"character-set",
     character_set_step,
     Stage::alone,
     moves,
     {{modified, key::alt_comma, -1}, {modified, key::alt_period, +1}},
     {}},
    {"page-view",
     page_view,
     Stage::alone,
     moves,
     {{modified, key::ctrl_page_up, -1}, {modified, key::ctrl_page_down, +1}},
     {}},
    {"canvas-size", change_canvas_size, Stage::alone, ends_step, {{modified, key::with_alt('s')}}, {}},
    {"pen-colours",
     choose_pen_colours,
     Stage::alone,
     ends_step,
     {{modified, key::with_alt('c')}, {modified, key::with_alt('C')}},
     {}},

    // The selection's and the clipboard's keys, which the PC's editor left without a
    // meaning: Shift with a cursor key selects from the cursor.
    {"select",
     select_step,
     Stage::alone,
     moves,
     {select_key(key::up), select_key(key::down), select_key(key::left), select_key(key::right),
      select_key(key::home), select_key(key::page_up), select_key(key::end), select_key(key::page_down)},
     {}},
    {"copy", copy_selection, Stage::alone, moves, {{selection, ctrl_c}}, {}},
    {"cut", cut_selection, Stage::alone, ends_step, {{selection, ctrl_x}}, {}},
    {"float-clipboard", float_clipboard, Stage::alone, moves, {{floating, ctrl_v}, {selection, ctrl_v}}, {}},
    {"blank-selection", erase_selection, Stage::alone, ends_step, {{selection, key::del}}, {}},
    {"fill-selection", fill_selection, Stage::alone, ends_step, {{selection, ctrl_f}}, {}},
    {"lift-selection",
     lift_selection,
     Stage::alone,
     ends_step,
     {{selection, key::with_alt('m')}, {selection, key::with_alt('M')}},
     {}},

    // While a paste floats, the cursor keys move it (with Shift too), Enter stamps it,
    // Escape leaves it, and its turns have keys with Alt.
    {"move-paste",
     floating_step,
     Stage::alone,
     moves,
     {cursor_key(floating, key::up), cursor_key(floating, key::down), cursor_key(floating, key::left),
      cursor_key(floating, key::right), cursor_key(floating, key::home), cursor_key(floating, key::page_up),
      cursor_key(floating, key::end), cursor_key(floating, key::page_down),
      cursor_key(floating, key::up | key::shift), cursor_key(floating, key::down | key::shift),
      cursor_key(floating, key::left | key::shift), cursor_key(floating, key::right | key::shift),
      cursor_key(floating, key::home | key::shift), cursor_key(floating, key::page_up | key::shift),
      cursor_key(floating, key::end | key::shift), cursor_key(floating, key::page_down | key::shift)},
     {}},
    {"stamp", stamp_clipboard, Stage::alone, ends_step, {{floating, key::enter}}, {}},
    {"leave-paste", clipboard_leave, Stage::alone, moves, {{floating, key::escape}}, {}},
    {"flip-across",
     flip_clipboard_across,
     Stage::alone,
     moves,
     {{floating, key::with_alt('h')}, {floating, key::with_alt('H')}},
     {}},
    {"flip-down",
     flip_clipboard_down,
     Stage::alone,
     moves,
     {{floating, key::with_alt('v')}, {floating, key::with_alt('V')}},
     {}},
    {"turn-round",
     turn_clipboard_round,
     Stage::alone,
     moves,
     {{floating, key::with_alt('r')}, {floating, key::with_alt('R')}},
     {}},
    {"transparent-spaces",
     clipboard_toggle_transparent,
     Stage::alone,
     moves,
     {{floating, key::with_alt('t')}, {floating, key::with_alt('T')}},
     {}},

    // The passes of keys without a command: a PC key still moves nothing and plots
    // with the draw flag on; a key the PC has no code for (Alt-x, Ctrl-Left) does nothing.
    {"unbound-key", {}, Stage::command, trail_or_moves, {}, {}},
    {"unknown-key", {}, Stage::alone, moves, {}, {}},
};

// The PC editor's keys answer to a letter in either case; the table holds the lower.
constexpr ModifiedKey folded(Keymap map, ModifiedKey key) {
    const bool pc_keys = map == editing || map == area;
    return pc_keys && key >= 'A' && key <= 'Z' ? key + 32 : key;
}

}  // namespace

std::span<const CommandEntry> command_table() { return commands; }

std::optional<CommandBinding> command_find(Keymap map, ModifiedKey key) {
    const ModifiedKey wanted = folded(map, key);
    for (const CommandEntry& entry : commands)
        for (const KeyBinding& binding : entry.keys.all())
            if (binding.map == map && binding.key == wanted) return CommandBinding{&entry, binding.argument};
    return std::nullopt;
}

const CommandEntry* command_for_menu(char submenu, char letter) {
    for (const CommandEntry& entry : commands)
        if (entry.menu.run != MenuRun::none && entry.menu.submenu == submenu && entry.menu.letter == letter)
            return &entry;
    return nullptr;
}

const CommandEntry& command_named(std::string_view name) {
    for (const CommandEntry& entry : commands)
        if (entry.name == name) return entry;
    std::abort();
}

std::optional<PassKind> command_pass_kind(const CommandEntry& entry, bool drawing_before,
                                          bool drawing_after) {
    if (entry.undo.joins_trail && drawing_before && drawing_after) return PassKind::trail;
    return entry.undo.kind;
}
