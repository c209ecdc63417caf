// Any bytes as TundraDraw art.
#include "art_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return art_fuzz::run(format_tundra, data, size);
}
