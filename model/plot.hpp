// plot, where the drawing modes take effect; record_move and toggle_erase.
#pragma once
#include <cstdint>

void plot(int16_t x, int16_t y);
void record_move(int16_t x, int16_t y);
void toggle_erase();
