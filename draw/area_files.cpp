// STUB: to be replaced by its implementation.
#include "draw/area_files.hpp"

void write_area_file(int16_t, int16_t, int16_t, int16_t) {}
void read_area_file(int16_t, int16_t) {}
