// What the pages' files hold, in sizes, headers and hashes of blocks of cells, and
// which blocks of the image that the history holds now still match them.
#include "model/saved_pages.hpp"

#include <algorithm>
#include <cstring>

#include "model/document.hpp"

namespace {

constexpr uint64_t prime_1 = 0x9E3779B185EBCA87ull, prime_2 = 0xC2B2AE3D27D4EB4Full,
                   prime_3 = 0x165667B19E3779F9ull;

uint64_t rotate_left(uint64_t x, int bits) { return (x << bits) | (x >> (64 - bits)); }
uint64_t load_u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
uint32_t load_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint64_t mix(uint64_t lane, uint64_t word) { return rotate_left(lane + word * prime_2, 31) * prime_1; }

size_t block_count(size_t bytes) { return (bytes + SavedPages::block_bytes - 1) / SavedPages::block_bytes; }

}  // namespace

// Four lanes of eight bytes a step, so that a whole canvas hashes at the speed of
// memory; the lanes are then folded together with the length and the last bytes.
uint64_t saved_pages_hash(const uint8_t* data, size_t size) {
    uint64_t lanes[4] = {prime_1 + prime_2, prime_2, 0, 0 - prime_1};
    size_t i = 0;
    for (; size - i >= 32; i += 32)
        for (int k = 0; k < 4; ++k) lanes[k] = mix(lanes[k], load_u64(data + i + 8 * k));
    uint64_t h = rotate_left(lanes[0], 1) + rotate_left(lanes[1], 7) + rotate_left(lanes[2], 12) +
                 rotate_left(lanes[3], 18);
    for (const uint64_t lane : lanes) h = (h ^ mix(0, lane)) * prime_1 + prime_3;
    h += size;
    for (; size - i >= 8; i += 8) h = rotate_left(h ^ mix(0, load_u64(data + i)), 27) * prime_1 + prime_3;
    for (; i < size; ++i) h = rotate_left(h ^ (data[i] * prime_3), 11) * prime_1;
    h ^= h >> 33;
    h *= prime_2;
    h ^= h >> 29;
    h *= prime_3;
    return h ^ (h >> 32);
}

SavedPages::Facts SavedPages::facts_of(int page, const uint8_t* image) {
    Facts facts{};
    size_t to = 0;
    for (const ImageRange& part : document_image_page_facts(page)) {
        std::memcpy(facts.data() + to, image + part.offset, part.size);
        to += part.size;
    }
    return facts;
}

void SavedPages::take_from(int page, const uint8_t* image, size_t size, bool followed) {
    Page& p = pages_[page];
    p = Page{};
    const ImageLayout l = document_image_layout(image, size);
    if (!l.valid) return;
    p.valid = true;
    p.facts = facts_of(page, image);
    p.bytes = l.page_bytes[page];
    const uint8_t* cells = image + l.pages[page];
    p.hashes.resize(block_count(p.bytes));
    for (size_t b = 0; b < p.hashes.size(); ++b)
        p.hashes[b] =
            saved_pages_hash(cells + b * block_bytes, std::min(block_bytes, p.bytes - b * block_bytes));
    if (!followed) return;
    p.at = l.pages[page];
    p.live_bytes = p.bytes;
    p.blocks.assign(p.hashes.size(), Block::same);
    p.all_unknown = false;
}

void SavedPages::take_all(const uint8_t* image, size_t size) {
    known_ = true;
    for (int p = 0; p < page_count; ++p) take_from(p, image, size, true);
}

void SavedPages::take_files(const uint8_t* files, size_t files_size) {
    known_ = true;
    for (int p = 0; p < page_count; ++p) take_from(p, files, files_size, false);
}

void SavedPages::take_page(int page, const uint8_t* image, size_t size) {
    take_from(page, image, size, true);
}

void SavedPages::note_replaced() {
    for (Page& p : pages_) p.all_unknown = true;
}

// Blocks marked one by one while that is cheaper than comparing the page whole. The
// list holds each block once, so it never grows past the page's blocks, and blocks
// left in it by a look that stopped early do not make the next look start again.
void SavedPages::mark_unknown(Page& p, size_t first_block, size_t last_block) {
    if (last_block - first_block + 1 > p.blocks.size() / 4) {
        p.all_unknown = true;
        return;
    }
    for (size_t b = first_block; b <= last_block; ++b) {
        if (p.blocks[b] == Block::unknown) continue;
        if (p.blocks[b] == Block::differs) --p.differing;
        p.blocks[b] = Block::unknown;
        p.unknown.push_back(static_cast<uint32_t>(b));
    }
}

// The runs name image offsets in the image's layout after the pass. A pass that moved
// or resized a page (a canvas resized, or one before it) leaves that page to be
// compared whole: its runs' offsets no longer say which of its blocks changed.
void SavedPages::note_runs(std::span<const uint8_t> runs, const uint8_t* image, size_t size) {
    if (!known_) return;
    const ImageLayout l = document_image_layout(image, size);
    for (int page = 0; page < page_count; ++page) {
        Page& p = pages_[page];
        const size_t at = l.valid ? l.pages[page] : 0, bytes = l.valid ? l.page_bytes[page] : 0;
        if (p.at != at || p.live_bytes != bytes || bytes != p.bytes) {
            p.at = at, p.live_bytes = bytes;
            p.all_unknown = true;
        }
    }
    for (size_t i = 0; runs.size() - i >= 8;) {
        const size_t offset = load_u32(&runs[i]), length = load_u32(&runs[i + 4]);
        if ((runs.size() - i - 8) / 2 < length) break;
        i += 8 + 2 * length;
        for (Page& p : pages_) {
            if (!p.valid || p.all_unknown || length == 0 || offset + length <= p.at ||
                offset >= p.at + p.bytes)
                continue;
            const size_t first = std::max(offset, p.at) - p.at,
                         last = std::min(offset + length, p.at + p.bytes) - 1 - p.at;
            mark_unknown(p, first / block_bytes, last / block_bytes);
        }
    }
}

// The blocks marked (or all of them) compared with the file's, from the first, until
// one differs: a page that differs in one block differs, and the blocks not compared
// yet wait for a look that needs them. A fill of a tall canvas is told from its file
// by one block's hash, not three megabytes of them. The page lies at p.at in `image`
// and is as long as the file's.
bool SavedPages::any_block_differs(Page& p, const uint8_t* image) {
    const uint8_t* cells = image + p.at;
    if (p.all_unknown) {
        const auto count = static_cast<uint32_t>(p.hashes.size());
        p.blocks.assign(count, Block::unknown);
        p.differing = 0;
        p.unknown.resize(count);
        for (uint32_t b = 0; b < count; ++b) p.unknown[b] = count - 1 - b;  // taken from the end
        p.all_unknown = false;
    }
    while (p.differing == 0 && !p.unknown.empty()) {
        const size_t b = p.unknown.back();
        p.unknown.pop_back();
        const size_t size = std::min(block_bytes, p.bytes - b * block_bytes);
        p.blocks[b] =
            saved_pages_hash(cells + b * block_bytes, size) == p.hashes[b] ? Block::same : Block::differs;
        if (p.blocks[b] == Block::differs) ++p.differing;
    }
    return p.differing > 0;
}

bool SavedPages::differs(int page, const uint8_t* image, size_t size) {
    if (!known_) return false;
    Page& p = pages_[page];
    const ImageLayout l = document_image_layout(image, size);
    if (!p.valid || !l.valid || l.page_bytes[page] != p.bytes) return true;
    size_t from = 0;
    for (const ImageRange& part : document_image_page_facts(page)) {
        if (std::memcmp(p.facts.data() + from, image + part.offset, part.size) != 0) return true;
        from += part.size;
    }
    if (p.at != l.pages[page] || p.live_bytes != p.bytes) {
        p.at = l.pages[page], p.live_bytes = p.bytes;
        p.all_unknown = true;
    }
    return any_block_differs(p, image);
}
