// The packing and scrambling codec of compressed screen files.
#pragma once
#include <cstddef>
#include <cstdint>

#include "files/screen_files.hpp"

constexpr int packed_buffer_size = 4502;

// Packs the 4000-byte plane block into `packed` (packed_buffer_size bytes); returns
// the packed length, at most 4502.
int pack_block(const uint8_t* plane_block, uint8_t* packed);
// Unpacks at most `packed_length` bytes into 4000 bytes of output. Returns true when
// the block produced all 4000 bytes, false when it ended (or hit an end marker) early.
bool unpack_block(const uint8_t* packed, size_t packed_length, uint8_t* output);
// Returns true, or false with errno set when the file cannot be created or written (the
// old file then stays as it was).
bool write_compressed_file(const char* name, const CompressedContent& content);
// Returns 1 on success, 0 with errno set when the file cannot be opened or read, -1
// when it is not a valid compressed screen file: a packed length above 4502, a header
// length outside 0..2000, a file that ends before its fields do, or a packed block
// that ends before it gives 4000 bytes. Content may then hold anything; do not use it.
int read_compressed_file(const char* name, CompressedContent& content);
// Decodes a compressed file already in memory with read_compressed_file's checks;
// false when it would call the file not valid (content may then hold anything).
bool compressed_decode(const uint8_t* bytes, size_t size, CompressedContent& content);
// True when `size` bytes hold what read_compressed_file would take.
bool compressed_bytes_valid(const uint8_t* bytes, size_t size);
