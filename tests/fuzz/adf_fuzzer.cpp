// Any bytes as Artworx ADF art.
#include "art_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return art_fuzz::run(format_adf, data, size);
}
