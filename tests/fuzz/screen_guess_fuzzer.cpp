// Any bytes as a screen file loaded in the Guess layout: the layout decided from the length and the first
// bytes.
#include "screen_file_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return screen_file_fuzz::run(format_guess, data, size);
}
