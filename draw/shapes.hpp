// The shape rasterisers; all but move_area put every point through plot.
#pragma once
#include <cstdint>

void draw_line(int16_t x0, int16_t y0, int16_t x1, int16_t y1);
void draw_box(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void fill_rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void draw_span(int16_t x1, int16_t x2, int16_t y);
void plot_mirrored(int16_t cx, int16_t cy, int16_t dx, int16_t dy);
void draw_ellipse(int16_t cx, int16_t cy, int16_t a, int16_t b);
void fill_ellipse(int16_t cx, int16_t cy, int16_t a, int16_t b);
void move_area(int16_t sx1, int16_t sy1, int16_t sx2, int16_t sy2, int16_t tx, int16_t ty);
void flood_fill(int16_t x, int16_t y);
// Positions the last flood_fill plotted.
int flood_fill_plots();
int16_t cell_class(int16_t x, int16_t y);
