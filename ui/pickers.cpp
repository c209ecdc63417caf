// STUB: to be replaced by its implementation.
#include "ui/pickers.hpp"
#include "core/state.hpp"

uint8_t pick_colour(const char*, uint8_t initial) { return initial; }
uint8_t pick_symbol(const char*) { return editor.symbol; }
