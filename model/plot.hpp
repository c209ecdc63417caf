// plot, where the drawing modes take effect; record_move and toggle_erase.
#pragma once
#include <cstdint>

#include "model/state.hpp"

void plot(PlotUnit x, PlotUnit y);
void record_move(PlotUnit x, PlotUnit y);
void toggle_erase();
