// The lettered menu tree that Escape opens: a main menu and five submenus reaching
// every command by name. The entries' commands and how they run come from the command
// table: those that work on the page itself run with both menu windows closed
// ("closed runs"), and the menus come back over the page afterwards.
#include "app/menu_system.hpp"

#include <cstring>
#include <iterator>

#include "app/command_table.hpp"
#include "console/display.hpp"
#include "model/state.hpp"
#include "ui/dialogs.hpp"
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
void closed_run(const MenuWindow& submenu, const CommandEntry& entry, int argument) {
    close_window();
    close_window();
    // A half-block mode chosen earlier in these menus has not put the cursor into its
    // plot units yet (the pass does that at its end), and a command on the page reads
    // the cursor in them: typed text went past the page's last cell.
    settle_half_block_geometry();
    entry.run(argument);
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

// Runs a submenu's entry as the command table places it.
Outcome run_entry(const MenuWindow& submenu, const CommandEntry& entry) {
    const int argument = entry.menu.argument;
    switch (entry.menu.run) {
        case MenuRun::none: break;
        case MenuRun::open:
            if (!entry.run(argument)) break;
            // The quit question answered yes.
            close_window();
            close_window();
            return Outcome::quit;
        case MenuRun::closed: closed_run(submenu, entry, argument); break;
        // The header editor leaves the console writing in grey; the menu text goes
        // back to the colour of its window.
        case MenuRun::open_recoloured:
            entry.run(argument);
            console_set_text_attribute(ui_colour(submenu.colour_slot));
            break;
    }
    return Outcome::stay;
}

// The submenus by their letter in the main menu; their entries are the command
// table's, by the submenu's letter and their own.
struct Submenu {
    char letter;
    const MenuWindow* window;
};
constexpr Submenu submenus[] = {
    {'D', &drawing_menu}, {'C', &colouring_menu}, {'F', &filing_menu},
    {'S', &screen_menu},  {'O', &others_menu},
};

// Shows a submenu until Escape; its highlight starts on the first entry each time.
Outcome run_submenu(const Submenu& submenu) {
    int last = 0;
    for (;;) {
        show_menu_text(*submenu.window);
        const int choice = choose(*submenu.window, last);
        if (choice == -1) return Outcome::stay;
        last = choice;
        const CommandEntry* entry = command_for_menu(submenu.letter, static_cast<char>(choice));
        if (entry && run_entry(*submenu.window, *entry) == Outcome::quit) return Outcome::quit;
    }
}

}  // namespace

std::span<const MenuLetters> menu_system_letters() {
    static const MenuLetters letters[] = {
        {0, main_menu.letters},     {'D', drawing_menu.letters}, {'C', colouring_menu.letters},
        {'F', filing_menu.letters}, {'S', screen_menu.letters},  {'O', others_menu.letters},
    };
    return letters;
}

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
