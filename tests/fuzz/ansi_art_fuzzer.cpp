// Any bytes as ANSI art, in CP437 and in UTF-8.
#include "art_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    art_fuzz::run(format_utf8_ansi, data, size);
    return art_fuzz::run(format_ansi_art, data, size);
}
