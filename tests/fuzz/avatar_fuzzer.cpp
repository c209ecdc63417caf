// Any bytes as Avatar art.
#include "art_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return art_fuzz::run(format_avatar, data, size);
}
