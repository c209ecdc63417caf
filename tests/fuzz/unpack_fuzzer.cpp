// Any bytes as a packed cell block. The unpacker must never read past the bytes
// it was given nor write past its 4000 bytes of output, and a block it accepts
// must pack again into one that unpacks to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "files/codec.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t output[4000];
    if (!unpack_block(data, size, output)) return 0;
    uint8_t packed[packed_buffer_size];
    const int length = pack_block(output, packed);
    if (length > packed_buffer_size) std::abort();
    uint8_t again[4000];
    if (!unpack_block(packed, length, again) || std::memcmp(output, again, sizeof output) != 0) std::abort();
    return 0;
}
