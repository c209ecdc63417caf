// The palette picker: a foreground and a background past the PC's 16, chosen among
// xterm's 256 swatches or typed as an RGB in hex.
#pragma once
#include <cstdint>
#include <optional>

#include "console/cell_colours.hpp"

// The colours chosen from `initial` (each side colour_none where the attribute's
// colour holds; `attr` is what such a side shows), or nothing when left by Escape.
std::optional<CellColours> pick_palette_colours(const char* title, CellColours initial, uint8_t attr);

// "#RRGGBB" or "RRGGBB" as a 24-bit colour; nothing for any other text.
std::optional<ExtendedColour> palette_parse_hex(const char* text);
