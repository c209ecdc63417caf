// Feeds any bytes to the area-file reader. The first two bytes place the top-left
// corner (signed cells, so it may lie off the page), the third picks the page
// width, the rest is the file. Whatever the bytes, the reader may change only the
// current page: the display memory after it must stay as it was.
#include <cstdint>
#include <cstring>

#include "app/reset.hpp"
#include "draw/area_files.hpp"
#include "model/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    reset_program_state();
    editor.screen_width = (data[2] & 1) ? 40 : 80;
    const int col = static_cast<int8_t>(data[0]);
    const int row = static_cast<int8_t>(data[1]);

    uint8_t* memory = display_memory.bytes();
    const int page_end = editor.screen_width * page_rows * 2;
    std::memset(memory + page_end, 0xA5, display_bytes - page_end);
    read_area_data(data + 3, size - 3, col, row);
    for (int i = page_end; i < display_bytes; ++i)
        if (memory[i] != 0xA5) __builtin_trap();
    return 0;
}
