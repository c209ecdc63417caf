// The codec of compressed screen files: the character and attribute planes are
// scrambled with a fixed constant and packed in groups of eight literal or run
// items under one control byte; the access code is stored with an added constant.
#include "files/codec.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/display.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"

namespace {

// The two planes of a page of 2000 cells: every character, then every attribute.
constexpr int plane_size = max_page_cells;
constexpr int plane_block_size = 2 * plane_size;
constexpr int max_header_length = header_size;
// A group packs up to eight items under one control byte, whose bits (the first
// item's at the top) mark runs; a run repeats a value at most 255 times.
constexpr int items_per_group = 8;
constexpr uint8_t first_item_bit = 0x80;
constexpr int longest_run = 255;
// A block without items ends at once: an all-runs control byte and a zero count.
constexpr uint8_t end_marker[] = {0xFF, 0x00};
// Bit 7 of the protection byte says the page has an access code.
constexpr uint8_t protected_bit = 0x80;

// The group being filled: its control byte (one bit per item, top bit first, set
// for a run) and up to eight items of one or two bytes.
struct Group {
    uint8_t control = 0xFF;  // every item a run until a literal clears its bit
    uint8_t bytes[2 * items_per_group];
    int size = 0;
    int items = 0;
};

void flush_group(Group& group, uint8_t* packed, int& length) {
    packed[length++] = group.control;
    std::memcpy(packed + length, group.bytes, group.size);
    length += group.size;
    group = Group{};
}

void emit_item(Group& group, uint8_t value, int count, uint8_t* packed, int& length) {
    if (count == 1) {
        group.control &= static_cast<uint8_t>(~(first_item_bit >> group.items));
        group.bytes[group.size++] = value;
    } else {
        group.bytes[group.size++] = static_cast<uint8_t>(count);
        group.bytes[group.size++] = value;
    }
    if (++group.items == items_per_group) flush_group(group, packed, length);
}

// Reads a byte of a compressed file; a missing byte means the file is not valid.
bool read_byte(FileStream* file, uint8_t& byte) {
    int c = file_getc(file);
    if (c < 0) return false;
    byte = static_cast<uint8_t>(c);
    return true;
}

bool read_word(FileStream* file, uint16_t& word) {
    uint8_t low, high;
    if (!read_byte(file, low) || !read_byte(file, high)) return false;
    word = static_cast<uint16_t>(low | high << 8);
    return true;
}

bool write_word(FileStream* file, uint16_t word) {
    return file_putc(file, word & 0xFF) && file_putc(file, word >> 8);
}

}  // namespace

int pack_block(const uint8_t* plane_block, uint8_t* packed) {
    Group group;
    int length = 0;
    uint8_t value = plane_block[0];
    int count = 0;
    for (int i = 0; i < plane_block_size; ++i) {
        const uint8_t x = plane_block[i];
        // A run closes at 255 even when the next byte repeats its value.
        if (x == value && count < longest_run) {
            ++count;
        } else {
            emit_item(group, value, count, packed, length);
            value = x;
            count = 1;
        }
    }
    emit_item(group, value, count, packed, length);
    if (group.items > 0) {
        flush_group(group, packed, length);
    } else {
        for (const uint8_t byte : end_marker) packed[length++] = byte;
    }
    return length;
}

bool unpack_block(const uint8_t* packed, size_t packed_length, uint8_t* output) {
    size_t in = 0;
    int out = 0;
    while (out < plane_block_size) {
        if (in >= packed_length) return false;
        const uint8_t control = packed[in++];
        for (int k = 0; k < items_per_group && out < plane_block_size; ++k) {
            if (control & (first_item_bit >> k)) {
                if (in >= packed_length) return false;
                const int count = packed[in++];
                if (count == 0) return false;  // an end marker before the page is complete
                if (in >= packed_length) return false;
                const uint8_t value = packed[in++];
                for (int n = 0; n < count && out < plane_block_size; ++n) output[out++] = value;
            } else {
                if (in >= packed_length) return false;
                output[out++] = packed[in++];
            }
        }
    }
    return true;
}

bool write_compressed_file(const char* name, const CompressedContent& content) {
    uint8_t plane_block[plane_block_size];
    for (int i = 0; i < plane_size; ++i) {
        plane_block[i] = content.cells[2 * i] ^ scramble_constant;
        plane_block[plane_size + i] = content.cells[2 * i + 1] ^ scramble_constant;
    }
    uint8_t packed[packed_buffer_size];
    const int packed_length = pack_block(plane_block, packed);

    FileHandle file(file_open(name, "wb"));
    if (!file) return false;
    // Only bit 7 of the protection byte means anything; the rest is noise.
    const uint8_t noise = static_cast<uint8_t>(std::rand() % protected_bit);
    const auto header_length =
        static_cast<int16_t>(std::clamp<int>(content.header_length, 0, max_header_length));
    bool ok = write_word(file.get(), static_cast<uint16_t>(packed_length));
    if (content.security == 1) {
        ok = ok && file_putc(file.get(), noise | protected_bit);
        for (int i = 0; i < access_code_length && ok; ++i)
            ok = file_putc(file.get(), static_cast<uint8_t>(content.access_code[i] + scramble_constant));
    } else {
        ok = ok && file_putc(file.get(), noise);
    }
    ok = ok && write_word(file.get(), static_cast<uint16_t>(header_length));
    ok = ok && file_write(file.get(), content.header, header_length);
    ok = ok && file_write(file.get(), packed, packed_length);
    if (!ok) {
        const int error_number = file_error(file.get());
        file.reset();
        errno = error_number;
        return false;
    }
    return file_close(file.release()) == 0;
}

int read_compressed_file(const char* name, CompressedContent& content) {
    FileHandle file(file_open(name, "rb"));
    if (!file) return 0;
    FileStream* in = file.get();

    uint16_t packed_length = 0, header_length = 0;
    uint8_t protection = 0;
    bool valid = read_word(in, packed_length) && read_byte(in, protection);
    if (valid && (protection & protected_bit)) {
        content.security = 1;
        for (int i = 0; i < access_code_length && valid; ++i) {
            uint8_t byte = 0;
            valid = read_byte(in, byte);
            content.access_code[i] = static_cast<uint8_t>(byte - scramble_constant);
        }
    } else if (valid) {
        content.security = 0;
    }
    valid = valid && read_word(in, header_length);
    const int16_t signed_header_length = static_cast<int16_t>(header_length);
    valid = valid && packed_length <= packed_buffer_size && signed_header_length >= 0 &&
            signed_header_length <= max_header_length;
    if (valid) content.header_length = signed_header_length;
    for (int i = 0; i < signed_header_length && valid; ++i) valid = read_byte(in, content.header[i]);
    uint8_t packed[packed_buffer_size];
    for (int i = 0; i < packed_length && valid; ++i) valid = read_byte(in, packed[i]);

    // A read that failed is an error of the device, not of the file.
    if (const int error_number = file_error(in)) {
        file.reset();
        errno = error_number;
        return 0;
    }
    file_close(file.release());
    uint8_t plane_block[plane_block_size];
    if (!valid || !unpack_block(packed, packed_length, plane_block)) return -1;
    for (int i = 0; i < plane_size; ++i) {
        content.cells[2 * i] = plane_block[i] ^ scramble_constant;
        content.cells[2 * i + 1] = plane_block[plane_size + i] ^ scramble_constant;
    }
    return 1;
}

bool compressed_decode(const uint8_t* bytes, size_t size, CompressedContent& content) {
    size_t at = 0;
    auto word = [&](uint16_t& value) {
        if (size - at < 2) return false;
        value = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
        at += 2;
        return true;
    };
    uint16_t packed_length = 0, header_length = 0;
    if (!word(packed_length) || at >= size) return false;
    const uint8_t protection = bytes[at++];
    content.security = (protection & protected_bit) ? 1 : 0;
    if (content.security == 1) {
        if (size - at < access_code_length) return false;
        for (int i = 0; i < access_code_length; ++i)
            content.access_code[i] = static_cast<uint8_t>(bytes[at + i] - scramble_constant);
        at += access_code_length;
    }
    if (!word(header_length)) return false;
    const int16_t signed_header_length = static_cast<int16_t>(header_length);
    if (packed_length > packed_buffer_size || signed_header_length < 0 ||
        signed_header_length > max_header_length)
        return false;
    if (size - at < static_cast<size_t>(signed_header_length) + packed_length) return false;
    content.header_length = signed_header_length;
    std::memcpy(content.header, bytes + at, signed_header_length);
    at += signed_header_length;
    uint8_t plane_block[plane_block_size];
    if (!unpack_block(bytes + at, packed_length, plane_block)) return false;
    for (int i = 0; i < plane_size; ++i) {
        content.cells[2 * i] = plane_block[i] ^ scramble_constant;
        content.cells[2 * i + 1] = plane_block[plane_size + i] ^ scramble_constant;
    }
    return true;
}

bool compressed_bytes_valid(const uint8_t* bytes, size_t size) {
    CompressedContent content;
    return compressed_decode(bytes, size, content);
}
