// A page's extended colours in blocks that exist only while they hold one.
#include "model/extended_plane.hpp"

#include <algorithm>

// Writes, clears, copies and compares a page's colours held in a sparse list of 256-cell blocks. A
// write makes a block for its first coloured cell and frees it with its last; clearing reuses that
// path for partly covered blocks. Both keep the block's count and the plane's total in step,
// because emptiness and comparison rely on the total.
void ExtendedPlane::set(size_t index, CellColours colours) {
    const size_t b = index / block_cells;
    if (b >= blocks.size()) {
        if (colours.empty()) return;
        blocks.resize(b + 1);
    }
    if (!blocks[b]) {
        if (colours.empty()) return;
        blocks[b] = std::make_unique<Block>();
    }
    Block& block = *blocks[b];
    CellColours& cell = block.colours[index % block_cells];
    const bool had = !cell.empty();
    cell = colours;
    // Colour over colour, or none over none, leaves both counts unchanged.
    if (had == !colours.empty()) return;
    if (had) {
        --block.used, --cells_with_colours;
        if (block.used == 0) blocks[b].reset();
        if (cells_with_colours == 0) blocks.clear();
    } else {
        ++block.used, ++cells_with_colours;
    }
}

void ExtendedPlane::clear(size_t first, size_t last) {
    if (empty()) return;
    for (size_t b = first / block_cells; b < blocks.size() && b * block_cells < last; ++b) {
        if (!blocks[b]) continue;
        const size_t from = std::max(first, b * block_cells), to = std::min(last, (b + 1) * block_cells);
        // For cells 100 to 599, block 1 (256 to 511) goes whole; blocks 0 and 2 are cleared cell
        // by cell.
        if (from == b * block_cells && to == (b + 1) * block_cells) {
            cells_with_colours -= blocks[b]->used;
            blocks[b].reset();
            continue;
        }
        // This may free the block, or empty the whole list, midway, so hold no reference to either
        // across it.
        for (size_t i = from; i < to; ++i) set(i, {});
        if (empty()) return;
    }
    if (cells_with_colours == 0) blocks.clear();
}

ExtendedPlane& ExtendedPlane::operator=(const ExtendedPlane& other) {
    // Self-assignment would otherwise destroy its own source in the clear below.
    if (this == &other) return *this;
    blocks.clear();
    blocks.resize(other.blocks.size());
    for (size_t b = 0; b < blocks.size(); ++b)
        if (other.blocks[b]) blocks[b] = std::make_unique<Block>(*other.blocks[b]);
    cells_with_colours = other.cells_with_colours;
    return *this;
}

bool operator==(const ExtendedPlane& a, const ExtendedPlane& b) {
    // With equal counts, finding each coloured cell of a in b leaves no room for an extra one in
    // b.
    if (a.count() != b.count()) return false;
    bool same = true;
    a.for_each([&](size_t i, CellColours c) { same = same && b.at(i) == c; });
    return same;
}
