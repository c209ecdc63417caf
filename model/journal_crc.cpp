// The journal records' check: CRC-32 with the zlib polynomial. Where the processor
// multiplies without carries (PCLMULQDQ), 64 bytes a step are folded into four
// 128-bit lanes; elsewhere, and for the bytes left over, eight tables take 8 a step.
#include <array>
#include <cstddef>
#include <cstdint>

#include "model/journal.hpp"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define MORVEX_CRC_FOLDING 1
#endif

namespace {

using Tables = std::array<std::array<uint32_t, 256>, 8>;

// Table k gives a byte's contribution k bytes further on.
const Tables& crc_tables() {
    static const Tables tables = [] {
        Tables t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (int k = 1; k < 8; ++k) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
        return t;
    }();
    return tables;
}

uint32_t load_u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// The register (not inverted) after `size` more bytes, eight a step.
uint32_t crc_by_tables(const uint8_t* data, size_t size, uint32_t reg) {
    const Tables& table = crc_tables();
    for (; size >= 8; data += 8, size -= 8) {
        const uint32_t low = reg ^ load_u32(data), high = load_u32(data + 4);
        reg = table[7][low & 0xFF] ^ table[6][(low >> 8) & 0xFF] ^ table[5][(low >> 16) & 0xFF] ^
              table[4][low >> 24] ^ table[3][high & 0xFF] ^ table[2][(high >> 8) & 0xFF] ^
              table[1][(high >> 16) & 0xFF] ^ table[0][high >> 24];
    }
    for (; size > 0; ++data, --size) reg = table[0][(reg ^ *data) & 0xFF] ^ (reg >> 8);
    return reg;
}

#ifdef MORVEX_CRC_FOLDING

#define MORVEX_FOLDING_TARGET __attribute__((target("pclmul,sse4.1")))

MORVEX_FOLDING_TARGET __m128i load_16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// `a` carried 128 bits (or 512) further on by the constants `k`, and the next 16 bytes.
MORVEX_FOLDING_TARGET __m128i fold(__m128i a, __m128i k, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(a, k, 0x00), _mm_clmulepi64_si128(a, k, 0x11)),
                         next);
}

// The register after `size` bytes, at least 64 and a multiple of 16, as in Intel's
// "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ": the constants are
// x^n mod P for the folding distances (bit-reflected), then Barrett's for the last
// 64 bits.
MORVEX_FOLDING_TARGET uint32_t crc_by_folding(const uint8_t* data, size_t size, uint32_t reg) {
    const __m128i by_64 = _mm_set_epi64x(0x01c6e41596, 0x0154442bd4);
    const __m128i by_16 = _mm_set_epi64x(0x00ccaa009e, 0x01751997d0);
    const __m128i by_4 = _mm_set_epi64x(0, 0x0163cd6124);
    const __m128i barrett = _mm_set_epi64x(0x01f7011641, 0x01db710641);
    const __m128i low_32s = _mm_setr_epi32(~0, 0, ~0, 0);

    __m128i x1 = _mm_xor_si128(load_16(data), _mm_cvtsi32_si128(static_cast<int>(reg)));
    __m128i x2 = load_16(data + 16), x3 = load_16(data + 32), x4 = load_16(data + 48);
    data += 64, size -= 64;
    for (; size >= 64; data += 64, size -= 64) {
        x1 = fold(x1, by_64, load_16(data));
        x2 = fold(x2, by_64, load_16(data + 16));
        x3 = fold(x3, by_64, load_16(data + 32));
        x4 = fold(x4, by_64, load_16(data + 48));
    }
    x1 = fold(x1, by_16, x2);
    x1 = fold(x1, by_16, x3);
    x1 = fold(x1, by_16, x4);
    for (; size >= 16; data += 16, size -= 16) x1 = fold(x1, by_16, load_16(data));

    // 128 bits to 64, then to 32 by Barrett's reduction.
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, by_16, 0x10));
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low_32s), by_4, 0x00), _mm_srli_si128(x1, 4));
    __m128i reduced = _mm_clmulepi64_si128(_mm_and_si128(x1, low_32s), barrett, 0x10);
    reduced = _mm_clmulepi64_si128(_mm_and_si128(reduced, low_32s), barrett, 0x00);
    return static_cast<uint32_t>(_mm_extract_epi32(_mm_xor_si128(x1, reduced), 1));
}

bool folding_available() {
    static const bool available = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return available;
}

#endif

}  // namespace

uint32_t journal_crc32(const uint8_t* data, size_t size, uint32_t crc) {
    uint32_t reg = ~crc;
#ifdef MORVEX_CRC_FOLDING
    if (size >= 64 && folding_available()) {
        const size_t folded = size & ~size_t{15};
        reg = crc_by_folding(data, folded, reg);
        data += folded, size -= folded;
    }
#endif
    return ~crc_by_tables(data, size, reg);
}

uint32_t journal_crc32_by_tables(const uint8_t* data, size_t size, uint32_t crc) {
    return ~crc_by_tables(data, size, ~crc);
}

bool journal_crc32_folds() {
#ifdef MORVEX_CRC_FOLDING
    return folding_available();
#else
    return false;
#endif
}
