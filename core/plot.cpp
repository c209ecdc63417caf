// STUB: to be replaced by its implementation.
#include "core/plot.hpp"

void plot(int16_t, int16_t) {}
void record_move(int16_t, int16_t) {}
void toggle_erase() {}
