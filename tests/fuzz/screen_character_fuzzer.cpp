// Any bytes as a screen file loaded in the Character layout: the characters alone; the last cell becomes a
// blank.
#include "screen_file_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return screen_file_fuzz::run(format_character, data, size);
}
