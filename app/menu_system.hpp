// The lettered menu tree opened by Escape. Returns true when quitting was confirmed.
#pragma once
#include <span>

bool menu_system();

// The letters that each menu window offers, the main menu's under submenu 0.
struct MenuLetters {
    char submenu;
    const char* letters;
};
std::span<const MenuLetters> menu_system_letters();
