// The pen's colours past the PC's 16, chosen in the palette picker.
#pragma once

// Asks for the pen's foreground and background among the 256 or as an RGB; the
// pen's attribute becomes the nearest of the 16, for every layout that has only those.
void choose_pen_colours();
