#include "app/command_table.hpp"

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "../files/file_test_support.hpp"
#include "app/main_loop.hpp"
#include "app/menu_system.hpp"
#include "draw/clipboard.hpp"

namespace {

class CommandTableTest : public FileTest {
protected:
    // The key as the console delivers it.
    static PcKey pc_key_of(ModifiedKey key) {
        const KeyCode code = static_cast<KeyCode>(key & 0xFFFF);
        const auto modifiers = static_cast<uint8_t>(key >> modifier_shift_bits);
        if (code < 256) return PcKey{static_cast<uint8_t>(code), 0, modifiers};
        return PcKey{0, static_cast<uint8_t>(code - 256), modifiers};
    }
    // Puts the editor where the key table is the one looked up.
    static void enter(Keymap map) {
        if (map == Keymap::floating) {
            Clipboard clip;
            clip.columns = clip.rows = 1;
            clip.cells = {Cell{'P', 0x1E}};
            clip.codes = {0};
            clipboard_set(std::move(clip));
            clipboard_float();
        }
        if (map == Keymap::area) {
            area_operation.kind = 'B';
            area_operation.steps_left = 3;
            area_operation.initial_steps = 3;
        }
    }
    // One pass of the main loop on `key`, and the keys that get its dialogs out of the
    // way (the quit question answers no).
    PassRecord pass(ModifiedKey key) {
        console->key(pc_key_of(key));
        console->keys("n Enter Esc Enter Esc Esc 0 0 q c Enter Esc Enter Esc");
        run([] { main_loop_pass(); });
        return main_loop_last_pass();
    }
    static std::string describe(const CommandEntry& entry, ModifiedKey key) {
        return std::string(entry.name) + " on key " + std::to_string(key);
    }
};

// Every key of every entry runs that entry, and its pass joins the step before as the
// entry says and nothing else does: a key handled before the table is looked up
// would leave the record naming another command.
TEST_F(CommandTableTest, EveryKeyRunsItsOwnEntryWithTheEntrysUndoKind) {
    for (const CommandEntry& entry : command_table()) {
        for (const KeyBinding& binding : entry.keys.all()) {
            std::vector<ModifiedKey> keys = {binding.key};
            // The PC editor's letters answer in both cases.
            const bool pc_keys = binding.map == Keymap::editing || binding.map == Keymap::area;
            if (pc_keys && binding.key >= 'a' && binding.key <= 'z') keys.push_back(binding.key - 32);
            for (const ModifiedKey key : keys) {
                reset_program_state();
                console = &install_scripted_console();
                enter(binding.map);
                const PassRecord record = pass(key);
                EXPECT_EQ(record.command, entry.name) << describe(entry, key);
                if (entry.stage == CommandStage::history) continue;
                EXPECT_EQ(record.kind, entry.undo.kind) << describe(entry, key);
            }
        }
    }
}

// The keys without an entry, and what the draw flag makes of a pass: a PC key that
// plots only because the flag is on joins the trail, a command still ends the step.
TEST_F(CommandTableTest, KeysWithoutACommandAndTheDrawFlagTrail) {
    struct Case {
        ModifiedKey key;
        bool drawing;
        const char* command;
        std::optional<PassKind> kind;
    };
    const Case cases[] = {
        {'5', false, "unbound-key", PassKind::move},
        {'z', true, "unbound-key", PassKind::trail},
        {key::right, true, "cursor", PassKind::trail},
        {key::space, true, "plot", PassKind::trail},
        {key::space, false, "plot", PassKind::space},
        {'e', true, "flashing", PassKind::command},
        {key::enter, true, "plot-and-end-step", PassKind::command},
        {key::with_alt('x'), true, "unknown-key", PassKind::move},
        {key::shift_f(1), true, "plot-glyph", PassKind::space},
        {26, false, "undo", std::nullopt},
    };
    for (const Case& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        editor.draw_flag = c.drawing ? 1 : 0;
        const PassRecord record = pass(c.key);
        EXPECT_EQ(record.command, c.command) << c.key;
        EXPECT_EQ(record.kind, c.kind) << c.key;
    }
}

// No key is bound twice in one key table, where the first entry would hide the other.
TEST_F(CommandTableTest, NoKeyIsBoundTwiceInOneTable) {
    std::map<std::pair<Keymap, ModifiedKey>, std::string_view> seen;
    for (const CommandEntry& entry : command_table())
        for (const KeyBinding& binding : entry.keys.all()) {
            const auto [at, fresh] = seen.emplace(std::pair{binding.map, binding.key}, entry.name);
            EXPECT_TRUE(fresh) << entry.name << " and " << at->second << " share key " << binding.key;
        }
}

// The menus offer exactly the entries that the table places in them, and a submenu
// of the main menu for each letter it offers.
TEST_F(CommandTableTest, EveryMenuLetterIsATableEntry) {
    std::set<std::pair<char, char>> offered;
    std::string main_letters;
    for (const MenuLetters& menu : menu_system_letters()) {
        if (menu.submenu == 0) {
            main_letters = menu.letters;
            continue;
        }
        EXPECT_NE(main_letters.find(menu.submenu), std::string::npos) << menu.submenu;
        for (const char* letter = menu.letters; *letter; ++letter) {
            offered.emplace(menu.submenu, *letter);
            EXPECT_NE(command_for_menu(menu.submenu, *letter), nullptr) << menu.submenu << *letter;
        }
    }
    EXPECT_EQ(main_letters.size(), menu_system_letters().size() - 1);
    std::set<std::string_view> names;
    for (const CommandEntry& entry : command_table()) {
        EXPECT_TRUE(names.insert(entry.name).second) << "two entries named " << entry.name;
        if (entry.menu.run == MenuRun::none) continue;
        EXPECT_TRUE(offered.count({entry.menu.submenu, entry.menu.letter}))
            << entry.name << " is in no menu window";
        EXPECT_TRUE(entry.run) << entry.name;
    }
}

}  // namespace
