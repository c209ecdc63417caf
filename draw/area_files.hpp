// Area files: a rectangle of cells written in three forms, read back in the first.
#pragma once
#include <cstddef>
#include <cstdint>

// Corners and origin are plot positions.
void write_area_file(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void read_area_file(int16_t x, int16_t y);

// The reader behind read_area_file, on the bytes of a standard-form file, with the
// top-left corner as a cell (also for the fuzzer). Missing bytes read as 255.
void read_area_data(const uint8_t* data, size_t size, int col, int row);
