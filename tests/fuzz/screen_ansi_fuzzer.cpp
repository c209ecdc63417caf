// Any bytes as a screen file loaded in the ANSI colour layout: characters with colour sequences; a file that
// ends inside one must not hang.
#include "screen_file_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return screen_file_fuzz::run(format_ansi, data, size);
}
