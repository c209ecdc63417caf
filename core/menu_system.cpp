// STUB: to be replaced by its implementation.
#include "core/menu_system.hpp"

int menu_system() { return 0; }
