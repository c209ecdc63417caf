// Any bytes as the colour file: lines of any length and content set at most the
// 39 dialog colours.
#include <cstdint>

#include "app/reset.hpp"
#include "model/state.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_program_state();
    parse_colour_text(reinterpret_cast<const char*>(data), size);
    return 0;
}
