// STUB: to be replaced by its implementation.
#include "files/codec.hpp"

const uint8_t scramble_constant = 0x5A;
int pack_block(const uint8_t*, uint8_t*) { return 0; }
bool unpack_block(const uint8_t*, size_t, uint8_t*) { return false; }
int write_compressed_file(const char*, const CompressedContent&) { return 0; }
int read_compressed_file(const char*, CompressedContent&) { return 0; }
