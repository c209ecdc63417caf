// STUB: to be replaced by its implementation.
#include "ui/dialogs.hpp"

int menu_choice(const char*, int, int, int, int, int, uint8_t, int) { return -1; }
