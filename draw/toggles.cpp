// STUB: to be replaced by its implementation.
#include "draw/toggles.hpp"

void toggles_window() {}
void find_and_replace() {}
void optimize_page() {}
