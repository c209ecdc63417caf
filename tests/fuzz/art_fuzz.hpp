// The harness of the art reader fuzzers: the input is decoded straight into an art
// image (whose cells past the page's width must stay blank, and whose colours past
// the 16 must be valid), then loaded as the file of page 1 through load_page, which
// must leave the other pages alone.
#pragma once
#include <algorithm>
#include <cstdlib>

#include "files/formats.hpp"
#include "screen_file_fuzz.hpp"

namespace art_fuzz {

inline void decode(FileFormat format, std::span<const uint8_t> bytes, int width) {
    static ArtImage image;
    SauceInfo sauce;
    std::string error;
    const FileLayout* layout = find_layout(format);
    if (!layout || !layout->read) std::abort();
    const bool read = read_art(*layout, bytes, width, image, sauce, error);
    if (!read && error.empty()) std::abort();  // a refusal always says why
    if (image.rows < 0) std::abort();
    // Colours past the 16 lie beside cells that exist, each a colour of one of the forms.
    if (image.colours.size() > image.cells.size()) std::abort();
    for (const CellColours& c : image.colours)
        if (!colour_valid(c.fg) || !colour_valid(c.bg)) std::abort();
    // The rows the art reached and a band past the width: an image only ever holds
    // cells inside its width, so farther cells read as blanks by construction.
    for (int row = 0; row < std::min(image.kept_rows() + 1, art_max_rows); ++row)
        for (int col = width; col < std::min(width + 80, art_max_columns); ++col) {
            const Cell cell = image.at(row, col);
            if (cell.ch != ' ' || cell.attr != 0x07) std::abort();
        }
}

inline int run(FileFormat format, const uint8_t* data, size_t size) {
    const std::span<const uint8_t> bytes(data, size);
    for (int width : {80, 40}) decode(format, bytes, width);
    return screen_file_fuzz::run(format, data, size);
}

}  // namespace art_fuzz
