// Any bytes as a screen file loaded in the Normal layout: a raw dump of the cells; a short file reads its
// missing bytes as 255.
#include "screen_file_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return screen_file_fuzz::run(format_normal, data, size);
}
