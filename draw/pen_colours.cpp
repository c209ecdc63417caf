// The pen's colours past the 16: the palette picker sets them, and the pen's
// attribute follows with the nearest colours of the PC's, so that plotting in a
// 16-colour layout still gets the nearest.
#include "draw/pen_colours.hpp"

#include "model/state.hpp"
#include "ui/palette_picker.hpp"

void choose_pen_colours() {
    const std::optional<CellColours> chosen =
        pick_palette_colours(" Palette colours ", editor.pen_colours, editor.colour);
    if (!chosen) return;
    editor.pen_colours = *chosen;
    editor.colour = nearest_attribute(*chosen, editor.colour, editor.bright_backgrounds == 1);
}
