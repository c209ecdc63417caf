// The lettered menu tree that Escape opens: a main menu and five submenus reaching
// every command by name. Commands that work on the page itself run with both menu
// windows closed ("closed runs"), and the menus come back over the page afterwards.
#include "core/menu_system.hpp"

#include <cstring>
#include <iterator>

#include "console/display.hpp"
#include "core/main_loop.hpp"
#include "core/plot.hpp"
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
#include "ui/pickers.hpp"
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
    return menu_choice(menu.letters, 0, 1, 1, rows, menu.width, static_cast<uint8_t>(last), 0);
}

void plot_at_cursor() { plot(editor.cursor_x, editor.cursor_y); }

void change_symbol() {
    // Unlike the editor's 's' key, a half-block mode stays on.
    editor.symbol = pick_symbol(" Symbol selection ");
    editor.line_draw_mode = 0;
    editor.copy_page = -1;
}

Outcome drawing_entry(int letter) {
    switch (letter) {
        case 'P': closed_run(drawing_menu, plot_at_cursor); break;
        case 'B': bits_and_bobs_menu(1); break;
        case 'S': symbol_toolbox(); break;
        case 'C': change_symbol(); break;
        case 'T': closed_run(drawing_menu, type_text); break;
    }
    return Outcome::stay;
}

Outcome colouring_entry(int letter) {
    switch (letter) {
        case 'T': toggles_window(); break;
        case 'C': editor.colour = pick_colour(" Colour selection ", editor.colour); break;
        // Runs on the bare page, so the user sees its colours change.
        case 'F': closed_run(colouring_menu, toggle_flashing); break;
    }
    return Outcome::stay;
}

void select_page_file() { file_selection(" File selection ", file_names[editor.current_page]); }

Outcome filing_entry(int letter) {
    switch (letter) {
        case 'L': closed_run(filing_menu, load_page); break;
        case 'S': closed_run(filing_menu, save_page); break;
        case 'C': choose_file_format(); break;
        case 'E': select_page_file(); break;
    }
    return Outcome::stay;
}

Outcome screen_entry(int letter) {
    switch (letter) {
        case 'C': closed_run(screen_menu, fill_page); break;
        case 'R': closed_run(screen_menu, restore_page); break;
        case 'I': closed_run(screen_menu, show_information); break;
        case 'S': closed_run(screen_menu, switch_screen_mode); break;
        case 'P': closed_run(screen_menu, select_page); break;
    }
    return Outcome::stay;
}

// The header editor leaves the console writing in grey; the menu text goes back to
// the colour of its window.
void run_header_editor() {
    header_editor();
    console_set_text_attribute(ui_colour(others_menu.colour_slot));
}

Outcome others_entry(int letter) {
    switch (letter) {
        case ';': show_help(); break;
        case 'F': closed_run(others_menu, find_and_replace); break;
        case 'H': run_header_editor(); break;
        case 'Q':
            if (confirm_quit() == 1) {
                close_window();
                close_window();
                return Outcome::quit;
            }
            break;
        case 'O': closed_run(others_menu, optimize_page); break;
    }
    return Outcome::stay;
}

struct Submenu {
    int letter;
    const MenuWindow* window;
    Outcome (*entry)(int letter);
};
constexpr Submenu submenus[] = {
    {'D', &drawing_menu, drawing_entry}, {'C', &colouring_menu, colouring_entry},
    {'F', &filing_menu, filing_entry},   {'S', &screen_menu, screen_entry},
    {'O', &others_menu, others_entry},
};

// Shows a submenu until Escape; its highlight starts on the first entry each time.
Outcome run_submenu(const Submenu& submenu) {
    int last = 0;
    for (;;) {
        show_menu_text(*submenu.window);
        const int choice = choose(*submenu.window, last);
        if (choice == -1) return Outcome::stay;
        last = choice;
        if (submenu.entry(choice) == Outcome::quit) return Outcome::quit;
    }
}

}  // namespace

int menu_system() {
    open_menu(main_menu);
    int last = 0;
    for (;;) {
        show_menu_text(main_menu);
        const int choice = choose(main_menu, last);
        if (choice == -1) {
            close_window();
            return 0;
        }
        last = choice;
        for (const Submenu& submenu : submenus) {
            if (submenu.letter != choice) continue;
            open_menu(*submenu.window);
            if (run_submenu(submenu) == Outcome::quit) return 1;
            close_window();
        }
    }
}
