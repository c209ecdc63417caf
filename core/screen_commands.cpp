// STUB: to be replaced by its implementation.
#include "core/screen_commands.hpp"

void fill_page() {}
void switch_screen_mode() {}
void restore_page() {}
void type_text() {}
void select_page() {}
void toggle_flashing() {}
void choose_border_colour() {}
