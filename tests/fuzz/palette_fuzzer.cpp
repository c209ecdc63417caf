// Feeds any bytes to the palette reader: each slot takes its symbol and colour
// from the file in order, and every byte past the end of a short file reads as 255.
#include <cstdint>

#include "app/reset.hpp"
#include "draw/toolbox.hpp"
#include "model/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_program_state();
    read_palette_data(data, size);
    auto byte_at = [&](size_t i) -> uint8_t { return i < size ? data[i] : 255; };
    for (size_t slot = 0; slot < 35; ++slot) {
        if (editor.toolbox_symbols[slot] != byte_at(2 * slot)) __builtin_trap();
        if (editor.toolbox_colours[slot] != byte_at(2 * slot + 1)) __builtin_trap();
    }
    return 0;
}
