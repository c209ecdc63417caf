// STUB: to be replaced by its implementation.
#include "draw/toolbox.hpp"

void symbol_toolbox() {}
void change_palette_slot() {}
void save_palette() {}
void load_palette() {}
