// Area files: a rectangle of cells written in three forms, read back in the first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "model/state.hpp"

// Corners and origin are plot positions.
void write_area_file(PlotUnit x1, PlotUnit y1, PlotUnit x2, PlotUnit y2);
void read_area_file(PlotUnit x, PlotUnit y);

// The reader behind read_area_file, on the bytes of a standard-form file, with the
// top-left corner as a cell (also for the fuzzer). Missing bytes read as 255.
void read_area_data(const uint8_t* data, size_t size, int col, int row);
