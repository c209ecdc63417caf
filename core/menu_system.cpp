// The lettered menu tree that Escape opens: a main menu and five submenus reaching
// every command by name. Commands that work on the page itself run with both menu
// windows closed ("closed runs"), and the menus come back over the page afterwards.
#include "core/menu_system.hpp"

#include <cstring>
#include <iterator>
#include <span>

#include "console/display.hpp"
#include "core/editor_commands.hpp"
#include "core/screen_commands.hpp"
#include "core/state.hpp"
#include "draw/area_ops.hpp"
#include "draw/toggles.hpp"
#include "draw/toolbox.hpp"
#include "files/file_selection.hpp"
#include "files/header_editor.hpp"
#include "files/screen_files.hpp"
#include "ui/dialogs.hpp"
#include "ui/help.hpp"
#include "ui/window.hpp"

namespace {

struct MenuWindow {
    const char* title;
    int x, y, width, height;
    UiSlot colour_slot;
    const char* letters;
    const char* texts[7];  // written in order after the window is cleared; nullptr ends
};

const MenuWindow main_menu = {
    " User friendly menu system ",
    23,
    8,
    33,
    8,
    UiSlot::main_menu,
    "DCFSO",
    {"\n  D. Drawing tools\n", "  C. Colouring/attribute tools\n", "  F. Filing tools\n",
     "  S. Screen handling tools\n", "  O. Others\n", "  ESC. Exit menu system\n"}};
const MenuWindow drawing_menu = {
    " Drawing tools ",
    24,
    8,
    32,
    8,
    UiSlot::drawing_menu,
    "PBSCT",
    {"\n  P. Plot a point\n", "  B. Bits and bobs menu system\n", "  S. Symbol toolbox\n",
     "  C. Change symbol\n", "  T. Typing\n", "  ESC. Return to main menu\n"}};
const MenuWindow colouring_menu = {" Colouring/attribute tools ",
                                   25,
                                   9,
                                   30,
                                   6,
                                   UiSlot::colouring_menu,
                                   "TCF",
                                   {"\n  T. Toggles menu\n", "  C. Change colour\n", "  F. Flashing toggle\n",
                                    "  ESC. Return to main menu\n"}};
const MenuWindow filing_menu = {" Filing tools ",
                                25,
                                9,
                                30,
                                7,
                                UiSlot::filing_menu,
                                "LSCE",
                                {"\n  L. Load file\n", "  S. Save file\n", "  C. Change file format\n",
                                 "  E. Enter filename\n", "  ESC. Return to main menu\n"}};
const MenuWindow screen_menu = {" Screen handling tools ",
                                25,
                                8,
                                30,
                                8,
                                UiSlot::screen_menu,
                                "CRISP",
                                {"\n  C. Clear\n", "  R. Restore\n", "  I. Info\n", "  S. Screen mode\n",
                                 "  P. Page\n", "  ESC. Return to main menu\n"}};
// F1 arrives at the menu as its scan code 59, which is ';'.
const MenuWindow others_menu = {" Others ",
                                25,
                                9,
                                28,
                                8,
                                UiSlot::others_menu,
                                ";FHQO",
                                {"\n F1. Help\n", "  F. Find and replace\n", "  H. Header editor\n",
                                 "  Q. Quit program\n", "  O. Optimize\n", "  ESC. Return to main menu\n"}};

enum class Outcome { stay, quit };

void open_menu(const MenuWindow& menu) {
    open_window(menu.x, menu.y, menu.width, menu.height, ui_colour(menu.colour_slot), framed_window,
                menu.title);
}

// True when the record just above the top of the stack is still this menu's window.
bool kept_above_top(const MenuWindow& menu) {
    const int level = window_stack.top + 1;
    if (level < 0 || level >= static_cast<int>(std::size(window_stack.windows))) return false;
    const Window& w = window_stack.windows[level];
    return w.x == menu.x && w.y == menu.y && w.width == menu.width && w.height == menu.height &&
           w.attribute == ui_colour(menu.colour_slot) && w.style == framed_window &&
           std::strcmp(w.title, menu.title) == 0;
}

// A command that opened windows of its own has overwritten the menus' records, so
// the menu is opened afresh from its table entry then.
void bring_back(const MenuWindow& menu) {
    if (kept_above_top(menu))
        reopen_window();
    else
        open_menu(menu);
}

// Runs a command on the bare page, then shows the main menu and the submenu again.
void closed_run(const MenuWindow& submenu, void (*command)()) {
    close_window();
    close_window();
    command();
    bring_back(main_menu);
    bring_back(submenu);
}

void show_menu_text(const MenuWindow& menu) {
    clear_window();
    for (const char* text : menu.texts)
        if (text) window_puts(text);
}

int choose(const MenuWindow& menu, int last) {
    const int rows = static_cast<int>(std::strlen(menu.letters));
    return menu_choice(menu.letters, 0, 1, 1, rows, menu.width, static_cast<uint8_t>(last), false);
}

void bits_and_bobs_with_instructions() { bits_and_bobs_menu(true); }

// The header editor leaves the console writing in grey; the menu text goes back to
// the colour of its window.
void run_header_editor() {
    header_editor();
    console_set_text_attribute(ui_colour(others_menu.colour_slot));
}

// How an entry runs: over the menus, on the bare page with both menus closed, or as
// the quit question, which ends the menu system on a yes.
enum class Run { open, closed, quit };

struct MenuEntry {
    int letter;
    void (*command)();
    Run run;
};

constexpr MenuEntry drawing_entries[] = {
    {'P', plot_at_cursor, Run::closed}, {'B', bits_and_bobs_with_instructions, Run::open},
    {'S', symbol_toolbox, Run::open},   {'C', change_symbol, Run::open},
    {'T', type_text, Run::closed},
};
// Flashing runs on the bare page, so the user sees its colours change.
constexpr MenuEntry colouring_entries[] = {
    {'T', toggles_window, Run::open},
    {'C', pick_current_colour, Run::open},
    {'F', toggle_flashing, Run::closed},
};
constexpr MenuEntry filing_entries[] = {
    {'L', load_page, Run::closed},
    {'S', save_page, Run::closed},
    {'C', choose_file_format, Run::open},
    {'E', choose_page_file, Run::open},
};
constexpr MenuEntry screen_entries[] = {
    {'C', fill_page, Run::closed},        {'R', restore_page, Run::closed},
    {'I', show_information, Run::closed}, {'S', switch_screen_mode, Run::closed},
    {'P', select_page, Run::closed},
};
constexpr MenuEntry others_entries[] = {
    {';', show_help, Run::open}, {'F', find_and_replace, Run::closed}, {'H', run_header_editor, Run::open},
    {'Q', nullptr, Run::quit},   {'O', optimize_page, Run::closed},
};

struct Submenu {
    int letter;
    const MenuWindow* window;
    std::span<const MenuEntry> entries;
};
constexpr Submenu submenus[] = {
    {'D', &drawing_menu, drawing_entries}, {'C', &colouring_menu, colouring_entries},
    {'F', &filing_menu, filing_entries},   {'S', &screen_menu, screen_entries},
    {'O', &others_menu, others_entries},
};

Outcome run_entry(const Submenu& submenu, int letter) {
    for (const MenuEntry& entry : submenu.entries) {
        if (entry.letter != letter) continue;
        switch (entry.run) {
            case Run::open: entry.command(); break;
            case Run::closed: closed_run(*submenu.window, entry.command); break;
            case Run::quit:
                if (!confirm_quit()) break;
                close_window();
                close_window();
                return Outcome::quit;
        }
    }
    return Outcome::stay;
}

// Shows a submenu until Escape; its highlight starts on the first entry each time.
Outcome run_submenu(const Submenu& submenu) {
    int last = 0;
    for (;;) {
        show_menu_text(*submenu.window);
        const int choice = choose(*submenu.window, last);
        if (choice == -1) return Outcome::stay;
        last = choice;
        if (run_entry(submenu, choice) == Outcome::quit) return Outcome::quit;
    }
}

}  // namespace

bool menu_system() {
    open_menu(main_menu);
    int last = 0;
    for (;;) {
        show_menu_text(main_menu);
        const int choice = choose(main_menu, last);
        if (choice == -1) {
            close_window();
            return false;
        }
        last = choice;
        for (const Submenu& submenu : submenus) {
            if (submenu.letter != choice) continue;
            open_menu(*submenu.window);
            if (run_submenu(submenu) == Outcome::quit) return true;
            close_window();
        }
    }
}
