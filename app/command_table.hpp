// The one table of MORVEX's named commands: for each command its keys, its place in
// the menus and how the pass that runs it joins the undo step before. The main loop's
// keys, the menu system and the undo grouping all read it; the commands themselves
// stay in their family files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "console/keys.hpp"
#include "model/history.hpp"

// The key tables. Which ones a key is looked up in, and in what order, depends on
// what the editor is doing: a floating paste and an area operation waiting for its
// corner take their keys before the others.
enum class Keymap : uint8_t {
    floating,   // while a paste floats, before every other table
    selection,  // the selection's and the clipboard's keys
    modified,   // keys whose modifiers give them a meaning of their own
    history,    // undo and redo
    area,       // while an area operation waits for its next corner
    editing,    // the PC editor's keys; a letter answers to both cases
};

// Where in the main loop's pass a command runs. A PC key's pass moves the cursor,
// notes the move and plots (for Space and Enter, or for any key while the draw flag is
// on), runs its command and then settles a change of half-block mode.
enum class CommandStage : uint8_t {
    alone,    // the whole pass: no move and no plot
    history,  // before the pass's plot, and the history takes the step itself
    menu,     // before the move and the plot; the main loop opens the menus, as they read this table
    move,     // the move itself
    plot,     // the pass's own plot is the command
    command,  // after the move and the plot
    settled,  // after the half-block geometry has settled
    area,     // after the move and the plot, and the pass ends there
};

// How a pass run by a command may join the step before. `joins_trail`: while the draw
// flag stays on, the pass joins the draw-flag trail whatever its kind.
struct UndoKind {
    std::optional<PassKind> kind;  // nothing: the history takes its step itself
    bool joins_trail = false;
};

// A command's function: plain, with the argument of its key or menu entry, or one
// that answers whether quitting was confirmed.
class CommandRun {
public:
    constexpr CommandRun() = default;
    constexpr CommandRun(void (*plain)()) : plain_(plain) {}
    constexpr CommandRun(void (*with_argument)(int)) : with_argument_(with_argument) {}
    constexpr CommandRun(bool (*quits)()) : quits_(quits) {}
    // Runs the command; true when quitting was confirmed.
    bool operator()(int argument) const;
    constexpr explicit operator bool() const { return plain_ || with_argument_ || quits_; }

private:
    void (*plain_)() = nullptr;
    void (*with_argument_)(int) = nullptr;
    bool (*quits_)() = nullptr;
};

struct KeyBinding {
    Keymap map;
    ModifiedKey key;
    int16_t argument = 0;
};

// A command's keys, kept in its entry. The most any command has is the ten glyphs of
// a character set on two keys each.
struct CommandKeys {
    static constexpr size_t capacity = 20;
    KeyBinding keys[capacity]{};
    uint8_t count = 0;

    constexpr CommandKeys() = default;
    constexpr CommandKeys(std::initializer_list<KeyBinding> list) {
        for (const KeyBinding& k : list) keys[count++] = k;
    }
    constexpr std::span<const KeyBinding> all() const { return {keys, count}; }
};

// How a menu entry runs: over the menus, on the bare page with both menu windows
// closed, or over the menus with the text colour of the menu's window set again after.
enum class MenuRun : uint8_t { none, open, closed, open_recoloured };

// A command's place in the menus: the submenu's letter and the entry's letter.
struct MenuPlace {
    char submenu = 0;
    char letter = 0;
    MenuRun run = MenuRun::none;
    int16_t argument = 0;
};

struct CommandEntry {
    std::string_view name;
    CommandRun run;
    CommandStage stage;
    UndoKind undo;
    CommandKeys keys;
    MenuPlace menu;
};

// A key's command, with the argument its binding gives.
struct CommandBinding {
    const CommandEntry* entry;
    int argument;
};

std::span<const CommandEntry> command_table();
// The command of a key in one key table, or nothing.
std::optional<CommandBinding> command_find(Keymap map, ModifiedKey key);
// The command of a menu entry, or nullptr.
const CommandEntry* command_for_menu(char submenu, char letter);
// The entry of a name; the main loop names the two entries that have no keys:
// "unbound-key" (a PC key without a command) and "unknown-key" (a key the PC has no
// code for). Aborts on a name the table lacks.
const CommandEntry& command_named(std::string_view name);
// The pass kind of a command's pass: its own, or the trail while the draw flag stayed on.
std::optional<PassKind> command_pass_kind(const CommandEntry& entry, bool drawing_before, bool drawing_after);
