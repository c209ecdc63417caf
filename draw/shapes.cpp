// STUB: to be replaced by its implementation.
#include "draw/shapes.hpp"

void draw_line(int16_t, int16_t, int16_t, int16_t) {}
void draw_box(int16_t, int16_t, int16_t, int16_t) {}
void fill_rectangle(int16_t, int16_t, int16_t, int16_t) {}
void draw_span(int16_t, int16_t, int16_t) {}
void plot_mirrored(int16_t, int16_t, int16_t, int16_t) {}
void draw_ellipse(int16_t, int16_t, int16_t, int16_t) {}
void fill_ellipse(int16_t, int16_t, int16_t, int16_t) {}
void move_area(int16_t, int16_t, int16_t, int16_t, int16_t, int16_t) {}
void flood_fill(int16_t, int16_t) {}
int16_t cell_class(int16_t, int16_t) { return 0; }
