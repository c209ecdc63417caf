/*
 * Checks the run-length packing of 4000-byte blocks and the compressed files built on it. Packed
 * data comes in groups: a control byte whose bits, highest first, mark up to eight items as a run
 * (count, value) or a single literal byte. The first tests compare packed bytes and unpack them
 * again, also from truncated or handmade input. The later ones write a page to disk, read it back
 * both from the file and from memory, then damage it or make the disk fail. File calls return 1
 * for success, -1 for invalid content and 0 with errno set when the system fails.
 */
#include "files/codec.hpp"

#include <cerrno>
#include <cstring>
#include <memory>

#include "file_test_support.hpp"
#include "platform/file_layer.hpp"

namespace {

class CodecTest : public FileTest {};

using Bytes = std::vector<uint8_t>;

// 4000 bytes in which no two neighbours are equal, none equal to `avoid`.
Bytes alternating(size_t size = 4000, uint8_t avoid = 0) {
    Bytes block(size);
    // With no equal neighbours there is nothing to run together, so each byte packs as a literal.
    // The block starts with BBh, which ends any run of another value put before it.
    for (size_t i = 0; i < size; ++i) block[i] = (i % 2) ? (avoid == 0xAA ? 0xAC : 0xAA) : 0xBB;
    return block;
}

Bytes pack(const Bytes& block) {
    Bytes packed(packed_buffer_size);
    // The buffer starts at the full packed size because the length is known only after packing;
    // then it is cut to what was written.
    packed.resize(pack_block(block.data(), packed.data()));
    return packed;
}

// Unpacks from a heap copy of exactly the given bytes, so that reading past them is
// caught by the address sanitizer.
bool unpack(const Bytes& packed, Bytes& out) {
    // Adds one to a size of zero, so an empty input still gets a byte of its own.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[packed.size() + !packed.size()]);
    if (!packed.empty()) std::memcpy(exact.get(), packed.data(), packed.size());
    // The EEh filling shows afterwards how far a refused block was written.
    out.assign(4000, 0xEE);
    return unpack_block(exact.get(), packed.size(), out.data());
}

TEST_F(CodecTest, PackedSizesOfUniformAndBusyBlocks) {
    Bytes planes(4000);
    std::fill(planes.begin(), planes.begin() + 2000, 0x20 ^ scramble_constant);
    std::fill(planes.begin() + 2000, planes.end(), 0x07 ^ scramble_constant);
    Bytes expected;
    // The runs carry the plane's bytes unchanged, so packing itself does no scrambling. 7 * 255 +
    // 215 = 2000, and the sixteen runs fill exactly two groups.
    for (uint8_t v : {planes[0], planes[2000]}) {  // each plane: seven runs of 255 and one of 215
        expected.push_back(0xFF);
        for (int r = 0; r < 7; ++r) expected.insert(expected.end(), {255, v});
        expected.insert(expected.end(), {215, v});
    }
    // After a full last group a control byte and a count of 0 mark the end.
    expected.insert(expected.end(), {0xFF, 0x00});
    EXPECT_EQ(pack(planes), expected);

    EXPECT_EQ(pack(Bytes(4000, 0x33)).size(), 36u);  // equal planes: fifteen runs of 255 and one of 175

    Bytes busy = pack(alternating());
    // 4000 literals make 500 groups of nine bytes, plus the two bytes of the end marker.
    ASSERT_EQ(busy.size(), 4502u);
    for (int g = 0; g < 500; ++g) EXPECT_EQ(busy[g * 9], 0x00) << g;
    EXPECT_EQ(busy[4500], 0xFF);
    EXPECT_EQ(busy[4501], 0x00);
}

TEST_F(CodecTest, ItemsOfTheFirstGroup) {
    const struct {
        const char* what;
        int run;
        Bytes first_group_start;
    } cases[] = {
        {"two equal bytes are a run of 2", 2, {0x80, 2, 0x11, 0xBB}},
        {"256 bytes: a run of 255 and a literal", 256, {0x80, 255, 0x11, 0x11, 0xBB}},
        {"600 bytes: runs of 255, 255 and 90", 600, {0xE0, 255, 0x11, 255, 0x11, 90, 0x11, 0xBB}},
    };
    for (const auto& c : cases) {
        // The filler shrinks by the length of the run to keep the block at 4000 bytes. Control
        // byte 80h means one run and then literals; E0h means three runs. Of 256 equal bytes the
        // last is left alone and becomes a literal.
        Bytes block = alternating(4000 - c.run, 0x11);
        block.insert(block.begin(), c.run, 0x11);
        Bytes packed = pack(block);
        EXPECT_EQ(Bytes(packed.begin(), packed.begin() + c.first_group_start.size()), c.first_group_start)
            << c.what;
        Bytes out;
        EXPECT_TRUE(unpack(packed, out));
        EXPECT_EQ(out, block) << c.what;
    }
}

TEST_F(CodecTest, GroupExample) {
    Bytes block(3995, 0x00);  // sixteen runs: two full groups
    block.insert(block.end(), {0x41, 0x41, 0x41, 0x42, 0x43});
    Bytes packed = pack(block);
    ASSERT_EQ(packed.size(), 39u);
    // A partly filled last group has no end marker; its unused bits are set instead. 9Fh is 1001
    // 1111: a run, two literals and five unused bits. The size is 2 * 17 + 5 = 39.
    EXPECT_EQ(Bytes(packed.end() - 5, packed.end()), (Bytes{0x9F, 0x03, 0x41, 0x42, 0x43}));
}

TEST_F(CodecTest, UnpackRefusesBlocksThatEndEarly) {
    Bytes block = alternating();
    // Bytes 100 to 102 all become BBh, a run of 3. That leaves 3998 items: 499 full groups and a
    // last one of six.
    block[100] = block[101] = block[102];  // one run in the middle
    Bytes packed = pack(block), out;
    ASSERT_TRUE(unpack(packed, out));
    EXPECT_EQ(out, block);
    for (size_t n = 0; n < packed.size(); ++n)
        EXPECT_FALSE(unpack(Bytes(packed.begin(), packed.begin() + n), out)) << n;

    EXPECT_FALSE(unpack({0xFF, 255, 1, 0, 9}, out));  // an end marker after 255 bytes
    EXPECT_TRUE(unpack({0xFF, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7,   // 2040
                        0xFF, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7, 255, 7},  // 4080
                       out));  // a run past the end stops at 4000 bytes
    EXPECT_EQ(out, Bytes(4000, 7));
    Bytes ones{0xFF};  // runs of 1 are accepted too
    for (int k = 0; k < 8; ++k) ones.insert(ones.end(), {1, 5});
    EXPECT_FALSE(unpack(ones, out));
    // Eight runs of 1 write eight bytes before the input ends; the ninth still holds the filling,
    // so a refusal leaves partial output behind.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 9), (Bytes{5, 5, 5, 5, 5, 5, 5, 5, 0xEE}));
}

CompressedContent sample_content(uint8_t security) {
    CompressedContent content;
    content.security = security;
    std::memcpy(content.access_code, "abc\r", 4);
    content.header_length = 5;
    std::memcpy(content.header, "HELLO", 5);
    // The product outgrows a byte and wraps: cell 110 is 256, stored as 0.
    for (int i = 0; i < 4000; ++i) content.cells[i] = static_cast<uint8_t>(i * 7 / 3);
    return content;
}

TEST_F(CodecTest, CompressedFileLayoutAndRoundTrip) {
    for (uint8_t security : {0, 1}) {
        const CompressedContent content = sample_content(security);
        ASSERT_EQ(write_compressed_file("PIC.CMP", content), 1);
        const std::string file = read_file("PIC.CMP");
        // The packed length is a word, low byte first. The casts keep bytes from 80h up from being
        // sign-extended where char is signed.
        const size_t n = static_cast<uint8_t>(file[0]) | static_cast<uint8_t>(file[1]) << 8;
        const size_t code_bytes = security ? 16 : 0;
        // The fixed 5 bytes are the packed length, the protection byte and the header length; the
        // other 5 are "HELLO".
        EXPECT_EQ(file.size(), 5 + code_bytes + 5 + n);
        EXPECT_EQ(static_cast<uint8_t>(file[2]) >= 128, security == 1);
        if (security) {
            // The access code is stored with the constant added to each character, not in plain
            // form.
            EXPECT_EQ(static_cast<uint8_t>(file[3]), static_cast<uint8_t>('a' + scramble_constant));
        }
        EXPECT_EQ(file.substr(3 + code_bytes, 7), std::string("\x05\x00HELLO", 7));

        // The file as read from disk and as decoded from memory (standard input).
        CompressedContent back, decoded;
        // The name is in lower case on purpose: it must find PIC.CMP all the same.
        ASSERT_EQ(read_compressed_file("pic.cmp", back), 1);
        ASSERT_TRUE(compressed_decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(), decoded));
        for (const CompressedContent* got : {&back, &decoded}) {
            EXPECT_EQ(got->security, security);
            EXPECT_EQ(got->header_length, 5);
            EXPECT_EQ(std::memcmp(got->header, "HELLO", 5), 0);
            EXPECT_EQ(std::memcmp(got->cells, content.cells, 4000), 0);
            if (security) {
                EXPECT_EQ(std::memcmp(got->access_code, "abc\r", 4), 0);
            }
        }
    }
}

TEST_F(CodecTest, ProtectionByteOnlyBitSevenCounts) {
    const CompressedContent content = sample_content(1);
    ASSERT_EQ(write_compressed_file("P.CMP", content), 1);
    const std::string file = read_file("P.CMP");
    for (uint8_t protection : {0x80, 0xFF}) {
        std::string copy = file;
        copy[2] = static_cast<char>(protection);
        write_file("Q.CMP", copy);
        CompressedContent back;
        ASSERT_EQ(read_compressed_file("Q.CMP", back), 1);
        EXPECT_EQ(back.security, 1);
        EXPECT_EQ(back.access_code[2], 'c');
    }
    // Below 128 no code follows.
    std::string unprotected = file.substr(0, 2) + '\x7F' + file.substr(19);
    // Dropping everything up to offset 19 removes the protection byte and the 16 bytes of code, so
    // the header length follows 7Fh directly.
    write_file("U.CMP", unprotected);
    CompressedContent back;
    // A marker that must survive: reading an unprotected file leaves the caller's access code
    // alone.
    back.access_code[0] = 0x42;
    ASSERT_EQ(read_compressed_file("U.CMP", back), 1);
    EXPECT_EQ(back.security, 0);
    EXPECT_EQ(back.access_code[0], 0x42);
}

TEST_F(CodecTest, InvalidCompressedFilesAreRefused) {
    ASSERT_EQ(write_compressed_file("GOOD.CMP", sample_content(1)), 1);
    const std::string good = read_file("GOOD.CMP");
    // Overwrites one word, low byte first, in a copy of the protected file. Offset 0 is the packed
    // length; offset 19, after 3 bytes and 16 of code, is the header length.
    auto with_word = [&](size_t offset, uint16_t value) {
        std::string s = good;
        s[offset] = static_cast<char>(value & 0xFF);
        s[offset + 1] = static_cast<char>(value >> 8);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"packed length above 4502", with_word(0, 4503)},
        {"header length above 2000", with_word(19, 2001)},
        {"negative header length", with_word(19, 0x8000)},
        {"empty file", ""},
        {"ends inside the code", good.substr(0, 10)},
        {"ends inside the header", good.substr(0, 23)},
        {"ends inside the packed block", good.substr(0, good.size() - 1)},
        {"packed block too short for the page", with_word(0, 20)},
    };
    for (const auto& c : cases) {
        write_file("BAD.CMP", c.bytes);
        CompressedContent content;
        EXPECT_EQ(read_compressed_file("BAD.CMP", content), -1) << c.what;
        EXPECT_FALSE(
            compressed_decode(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), content))
            << c.what;
    }
    CompressedContent content;
    EXPECT_EQ(read_compressed_file("NONE.CMP", content), 0);
    EXPECT_EQ(errno, ENOENT);
    // GOOD.CMP is intact, so a failing read has to give 0 and EIO, not the -1 of a damaged file.
    file_inject_fault(FileOp::read, EIO, 30);
    EXPECT_EQ(read_compressed_file("GOOD.CMP", content), 0);
    EXPECT_EQ(errno, EIO);
}

TEST_F(CodecTest, FailedWriteKeepsTheOldFile) {
    write_file("OLD.CMP", "old");
    file_inject_fault(FileOp::write, ENOSPC);
    EXPECT_EQ(write_compressed_file("OLD.CMP", sample_content(0)), 0);
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(read_file("OLD.CMP"), "old");
    // The directory listing also proves that a failed write leaves no half-written file beside the
    // old one.
    EXPECT_EQ(list_dir(), std::vector<std::string>{"OLD.CMP"});
}

}  // namespace
