// The ANSI art reader's entry with its cost: how many cells a file made it write,
// which stays proportional to the file's length whatever sequences it holds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

struct ArtImage;
struct SauceInfo;

struct AnsiArtCost {
    size_t cells_touched = 0;  // cells stored, erased or moved
};

// Plays ANSI art into the image: CP437 art as ansilove shows it, or UTF-8 text as a
// terminal does; adds what it did to `cost`.
void play_ansi_art(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, bool utf8,
                   AnsiArtCost& cost);
