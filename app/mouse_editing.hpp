// The mouse in the editor, with no dialog open: a left press moves the cursor (or
// records the next point of an armed area operation), a left drag draws, a right
// press picks up the symbol and colour under the pointer, and the wheel moves the
// cursor. Every event is one pass of the main loop.
#pragma once
#include <cstdint>
#include <optional>

#include "console/console.hpp"
#include "console/keys.hpp"
#include "model/state.hpp"

struct PlotPosition {
    PlotUnit x, y;
};

// The plot position under a screen cell in the current half-block geometry. At 40
// columns half-block mode 2 has a terminal column for each half, and a terminal that
// reports pixels says which half was hit, so the position is exact; where a cell holds
// two positions the pointer cannot tell apart, the one nearer the cursor is taken.
PlotPosition mouse_plot_position(const MouseEvent& event);

// Runs a mouse event. A wheel turn stands for a cursor key (Up, Down; with Shift, Left
// and Right), which is returned for the main loop to run as that key.
std::optional<KeyCode> mouse_editing_event(const MouseEvent& event);

// Forgets a press or drag in progress (tests).
void mouse_editing_reset();
