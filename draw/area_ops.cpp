// STUB: to be replaced by its implementation.
#include "draw/area_ops.hpp"

void bits_and_bobs_menu(int) {}
void advance_area_operation() {}
