// The shape rasterisers; all but move_area put every point through plot.
#pragma once
#include <cstdint>

#include "model/state.hpp"

void draw_line(PlotUnit x0, PlotUnit y0, PlotUnit x1, PlotUnit y1);
void draw_box(PlotUnit x1, PlotUnit y1, PlotUnit x2, PlotUnit y2);
void fill_rectangle(PlotUnit x1, PlotUnit y1, PlotUnit x2, PlotUnit y2);
void draw_span(PlotUnit x1, PlotUnit x2, PlotUnit y);
void plot_mirrored(PlotUnit cx, PlotUnit cy, PlotUnit dx, PlotUnit dy);
void draw_ellipse(PlotUnit cx, PlotUnit cy, PlotUnit a, PlotUnit b);
void fill_ellipse(PlotUnit cx, PlotUnit cy, PlotUnit a, PlotUnit b);
void move_area(PlotUnit sx1, PlotUnit sy1, PlotUnit sx2, PlotUnit sy2, PlotUnit tx, PlotUnit ty);
void flood_fill(PlotUnit x, PlotUnit y);
// Positions the last flood_fill plotted.
int flood_fill_plots();
int16_t cell_class(PlotUnit x, PlotUnit y);
