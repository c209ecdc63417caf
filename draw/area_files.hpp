// Area files: a rectangle of cells written in three forms, read back in the first.
#pragma once
#include <cstdint>

// Corners and origin are plot positions.
void write_area_file(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void read_area_file(int16_t x, int16_t y);
