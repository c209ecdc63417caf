// What the readers of binary art share: a palette's 16 colours as the nearest VGA
// colours, and cells stored by their index in art of some width (cropped to what the
// image holds).
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "files/formats.hpp"

// The 16 attribute colours of a palette mapped to VGA colours. In blink mode the
// background has 8 colours and bit 7 blinks, so its colours stay below 8.
struct ColourMap {
    uint8_t fg[16], bg[16];
    uint8_t attribute(uint8_t attr, bool non_blink) const {
        if (non_blink) return static_cast<uint8_t>(bg[attr >> 4] << 4 | fg[attr & 15]);
        return static_cast<uint8_t>((attr & 0x80) | bg[(attr >> 4) & 7] << 4 | fg[attr & 15]);
    }
};

// A palette of 16 colours of three 6-bit components (as the VGA DAC holds them).
ColourMap palette_colour_map(const uint8_t* palette, bool non_blink);

// Stores cell `index` of art `columns` wide, where the image holds it.
inline void art_put_cell(ArtImage& image, size_t index, int columns, Cell cell) {
    const size_t row = index / static_cast<size_t>(columns);
    const int col = static_cast<int>(index % static_cast<size_t>(columns));
    if (row < (1u << 24) && image.holds(static_cast<int>(row), col))
        image.at(static_cast<int>(row), col) = cell;
}

// Art that a clear can empty at the cost of what was drawn since the last one: the
// cells that stopped being blank are listed once each.
class ClearableArt {
public:
    explicit ClearableArt(ArtImage& image) : image_(image) {}
    // A cell outside the image still counts its row.
    void store(int row, int col, Cell cell) {
        image_.rows = std::max(image_.rows, row + 1);
        if (!image_.holds(row, col)) return;
        Cell& at = image_.at(row, col);
        if (is_blank(at) && !is_blank(cell)) written_.emplace_back(row, col);
        at = cell;
    }
    bool holds_row(int row) const { return image_.holds(row, 0); }
    void count_row(int row) { image_.rows = std::max(image_.rows, row + 1); }
    void clear() {
        for (const auto& [row, col] : written_) image_.at(row, col) = Cell{' ', 0x07};
        written_.clear();
        image_.rows = 0;
    }

private:
    static bool is_blank(Cell cell) { return cell.ch == ' ' && cell.attr == 0x07; }
    ArtImage& image_;
    std::vector<std::pair<int, int>> written_;
};
