// The extended colours of one page's cells, kept as tmux keeps its extended cells:
// only where a cell has them. Cells are grouped in blocks, and a block exists only
// while one of its cells has an extended colour, so a 16-colour page costs nothing.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "console/cell_colours.hpp"

class ExtendedPlane {
public:
    CellColours at(size_t index) const {
        const size_t b = index / block_cells;
        if (b >= blocks.size() || !blocks[b]) return {};
        return blocks[b]->colours[index % block_cells];
    }
    void set(size_t index, CellColours colours);
    // The cells [first, last) lose their extended colours.
    void clear(size_t first, size_t last);
    void clear() { blocks.clear(), cells_with_colours = 0; }
    bool empty() const { return cells_with_colours == 0; }
    size_t count() const { return cells_with_colours; }
    // Calls `f(index, colours)` for each cell that has extended colours, in order.
    template <class F>
    void for_each(F f) const {
        for (size_t b = 0; b < blocks.size(); ++b)
            if (blocks[b])
                for (size_t i = 0; i < block_cells; ++i)
                    if (!blocks[b]->colours[i].empty()) f(b * block_cells + i, blocks[b]->colours[i]);
    }
    friend bool operator==(const ExtendedPlane& a, const ExtendedPlane& b);

private:
    static constexpr size_t block_cells = 256;
    struct Block {
        std::array<CellColours, block_cells> colours{};
        size_t used = 0;
    };
    std::vector<std::unique_ptr<Block>> blocks;
    size_t cells_with_colours = 0;

public:
    ExtendedPlane() = default;
    ExtendedPlane(const ExtendedPlane& other) { *this = other; }
    ExtendedPlane& operator=(const ExtendedPlane& other);
    ExtendedPlane(ExtendedPlane&&) noexcept = default;
    ExtendedPlane& operator=(ExtendedPlane&&) noexcept = default;
};
