// Any bytes as XBin, and as BIN.
#include "art_fuzz.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    art_fuzz::run(format_bin, data, size);
    return art_fuzz::run(format_xbin, data, size);
}
