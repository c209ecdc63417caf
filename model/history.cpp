// The undo history: one arena of steps, oldest first. A step is its header (size,
// page, cursor before and after), its runs of changed image bytes with the old and
// the new values, and its size again at the end, so that the arena can be walked
// both ways without an index.
#include "model/history.hpp"

#include <sys/mman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/settings.hpp"
#include "model/state.hpp"

namespace {

// A run's header: its image offset and its length, four bytes each.
constexpr size_t run_header = 8;
// No image is longer: four pages, the Restore page and the line codes of the largest
// canvases, and the fixed part. A run past it comes from a journal that lies.
constexpr size_t most_image_bytes = document_image::most_size;

constexpr size_t step_header = 4 + 1 + 8;
constexpr size_t step_trailer = 4;
// Runs closer than this many equal bytes are stored as one: a gap costs its bytes
// twice, a new run four bytes of offset and length.
constexpr int run_gap = 2;

// Where the parts of an image lie.
ImageLayout layout_of(std::span<const uint8_t> image) {
    return document_image_layout(image.data(), image.size());
}

// The image bytes of a stretch of cells of one page, and of their line codes, in an
// image of layout `l`.
struct Stretch {
    int page = 0;
    DocumentTouch cells;
    int cell_offset(const ImageLayout& l) const { return static_cast<int>(l.pages[page]) + 2 * cells.first; }
    int cell_bytes() const { return 2 * (cells.last - cells.first + 1); }
    int code_offset(const ImageLayout& l) const { return static_cast<int>(l.line_codes) + cells.first; }
    int code_bytes() const { return cells.last - cells.first + 1; }
    // The cells' extended colours, when the page has a plane of them in the image.
    bool has_plane(const ImageLayout& l) const { return l.plane_cells[page] != 0; }
    int plane_offset(const ImageLayout& l) const {
        return static_cast<int>(l.planes[page]) + 8 * cells.first;
    }
    int plane_bytes() const { return 8 * (cells.last - cells.first + 1); }
};

// The arena's bytes: an anonymous mapping that grows in place or is moved by the
// kernel, so that a step of megabytes (a fill of a tall canvas) neither copies the
// steps before it to a new block nor has its room zeroed before it is written. Only
// the pages that steps have reached are the program's memory.
class ArenaBytes {
public:
    ArenaBytes() = default;
    ArenaBytes(const ArenaBytes&) = delete;
    ArenaBytes& operator=(ArenaBytes&& other) noexcept {
        std::swap(bytes, other.bytes);
        std::swap(used, other.used);
        std::swap(reserved, other.reserved);
        return *this;
    }
    ~ArenaBytes() { release(); }
    uint8_t* data() const { return bytes; }
    size_t size() const { return used; }
    // Bytes past the old size hold whatever they held: the caller writes them. Pages
    // that a large step reaches are made ready in one call, which costs half of what
    // faulting them in one at a time does.
    void resize(size_t size) {
        if (size > reserved) grow(size);
#ifdef MADV_POPULATE_WRITE
        constexpr size_t page = 4096, worth_it = size_t{64} << 10;
        if (size >= used + worth_it) {
            const size_t first = used / page * page;
            ::madvise(bytes + first, size - first, MADV_POPULATE_WRITE);
        }
#endif
        used = size;
    }
    void clear() { used = 0; }
    // Drops the first `count` bytes, moving the rest to the front.
    void erase_front(size_t count) {
        std::memmove(bytes, bytes + count, used - count);
        used -= count;
    }
    void release() {
        if (bytes) ::munmap(bytes, reserved);
        bytes = nullptr;
        used = reserved = 0;
    }

private:
    void grow(size_t size) {
        constexpr size_t page = 4096, first_room = size_t{1} << 20;
        const size_t room = (std::max({size, 2 * reserved, first_room}) + page - 1) / page * page;
        void* p = bytes ? ::mremap(bytes, reserved, room, MREMAP_MAYMOVE)
                        : ::mmap(nullptr, room, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        bytes = static_cast<uint8_t*>(p);
        reserved = room;
        constexpr size_t huge_from = size_t{4} << 20;
        if (room >= huge_from) ::madvise(bytes, room, MADV_HUGEPAGE);
    }
    uint8_t* bytes = nullptr;
    size_t used = 0, reserved = 0;
};

// The history's image of the document, in an arena of its own: a page that grows by
// megabytes (a fill that keeps a canvas for Restore) grows the image in place, never
// beside a copy of it. Bytes it grows by are zeros, as two images of two sizes are
// compared.
class ImageBytes {
public:
    const uint8_t* data() const { return bytes.data(); }
    uint8_t* data() { return bytes.data(); }
    size_t size() const { return bytes.size(); }
    uint8_t operator[](size_t i) const { return bytes.data()[i]; }
    operator std::span<const uint8_t>() const { return {data(), size()}; }
    void resize(size_t size) {
        const size_t old = bytes.size();
        bytes.resize(size);
        if (size > old) std::memset(bytes.data() + old, 0, size - old);
    }
    void assign(std::span<const uint8_t> image) {
        bytes.resize(image.size());
        if (!image.empty()) std::memcpy(bytes.data(), image.data(), image.size());
    }

private:
    ArenaBytes bytes;
};

// `size` zero bytes to compare with, for the part of an image past the other's end:
// a mapping that is only ever read, so that its pages are the kernel's zero page and
// cost no memory.
const uint8_t* zeros(size_t size) {
    static void* mapped = nullptr;
    static size_t mapped_size = 0;
    if (size > mapped_size) {
        constexpr size_t page = 4096;
        const size_t room = (std::max(size, 2 * mapped_size) + page - 1) / page * page;
        void* p = ::mmap(nullptr, room, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p == MAP_FAILED) throw std::bad_alloc();
        if (mapped) ::munmap(mapped, mapped_size);
        mapped = p;
        mapped_size = room;
    }
    return static_cast<const uint8_t*>(mapped);
}

// A list of runs, written through a pointer. It grows only past the most it has
// held, so that appending a run copies the run's bytes and nothing more (a vector of
// bytes zeroes whatever it grows by, and its inserts cost more than the copies). A
// list may instead be written at the end of an arena, past a given byte: where a
// new step will keep it, so that a step of megabytes is not copied there.
class RunList {
public:
    RunList() = default;
    RunList(ArenaBytes& arena, size_t from) : arena(&arena), from(from) {}
    void clear() { used = 0; }
    // Drops the bytes from `size` on.
    void cut_to(size_t size) { used = std::min(used, size); }
    bool empty() const { return used == 0; }
    size_t size() const { return used; }
    bool in_arena() const { return arena != nullptr; }
    // Gives the bytes back when the list has held more than `most` (a pass of a tall
    // canvas), so that scratch does not keep megabytes after one such pass.
    void release_over(size_t most) {
        if (capacity > most) bytes.reset(), capacity = 0;
        used = 0;
    }
    std::span<const uint8_t> view() const { return {data(), used}; }
    operator std::span<const uint8_t>() const { return view(); }
    // Room for `n` more bytes at the end, which the caller writes.
    uint8_t* extend(size_t n) {
        if (arena) {
            // The arena grows ahead of the list, so that its pages are made ready in
            // large pieces; whoever takes the list sets the arena's size after.
            if (from + used + n > arena->size()) arena->resize(from + std::max(used + n, 2 * used));
        } else if (used + n > capacity) {
            // Grown without zeroing what the caller is about to write.
            const size_t room = std::max(used + n, 2 * capacity);
            auto more = std::make_unique_for_overwrite<uint8_t[]>(room);
            if (used > 0) std::memcpy(more.get(), bytes.get(), used);
            bytes = std::move(more);
            capacity = room;
        }
        uint8_t* p = data() + used;
        used += n;
        return p;
    }
    void append(std::span<const uint8_t> more) {
        if (!more.empty()) std::memcpy(extend(more.size()), more.data(), more.size());
    }

private:
    uint8_t* data() { return arena ? arena->data() + from : bytes.get(); }
    const uint8_t* data() const { return arena ? arena->data() + from : bytes.get(); }
    std::unique_ptr<uint8_t[]> bytes;
    size_t capacity = 0;
    ArenaBytes* arena = nullptr;
    size_t from = 0;
    size_t used = 0;
};

struct History {
    ImageBytes last;  // the document as the last pass left it
    ArenaBytes arena;
    size_t front = 0;  // first byte of the oldest step
    size_t head = 0;   // end of the last step not undone
    int done = 0, undone = 0;
    // The step at the top can still take passes, and of which kind it is.
    bool open = false;
    PassKind open_kind = PassKind::command;
    PlotUnit space_x = 0, space_y = 0;
    bool continue_requested = false;
    HistoryPlace pass_start;
    size_t budget = size_t{64} << 20;
    HistoryListener listener = nullptr;
    RunList runs;    // scratch for a pass's runs
    RunList merged;  // and for a step with the pass joined to it
    // The quiet passes since the top step's runs were last made, as one change: a pass
    // that joins the step takes them in too, as one comparison with the image before
    // the step would.
    RunList since_step;
    RunList scratch;
};
History history;

// A replayed trail joins its step once a record: making the step's runs again at
// each would cost the step's size a record. Instead the joins are kept as they come,
// and the step's runs are made once from them when something next reads the step.
// (The memory budget is thus checked when the step is settled, not at each join.)
struct ReplayedStep {
    RunList joins;             // the runs of each join since the step's runs were made
    std::vector<size_t> ends;  // where each join's runs end in `joins`
    HistoryPlace after;
};
ReplayedStep replayed;

uint32_t read_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
void write_u32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
// Appends one run: its image offset and length, then the old bytes and the new.
void append_run(RunList& out, int offset, const uint8_t* from, const uint8_t* to, int length) {
    uint8_t* p = out.extend(run_header + 2 * static_cast<size_t>(length));
    write_u32(p, static_cast<uint32_t>(offset));
    write_u32(p + 4, static_cast<uint32_t>(length));
    std::memcpy(p + run_header, from, length);
    std::memcpy(p + run_header + length, to, length);
}

uint64_t load_u64(const uint8_t* p) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}
// 0x80 in each byte of the word where `a` and `b` hold the same byte, 0 elsewhere.
uint64_t equal_bytes(uint64_t a, uint64_t b) {
    constexpr uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    const uint64_t x = a ^ b;
    return ~(((x & low7) + low7) | x | low7);
}
// The first index from `i` where run_gap + 1 equal bytes in a row begin (a gap that
// closes a run), or `length` when none does. A fill of a tall canvas changes every
// other byte for megabytes, so this looks at eight places at once.
int gap_from(const uint8_t* from, const uint8_t* to, int i, int length) {
#if defined(__SSE2__)
    // Where the processor compares sixteen bytes in one instruction, 32 places at a
    // time: bit p of `equal` says byte i + p is the same in both.
    const auto equal16 = [&](int at) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + at));
        return static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(a, b))));
    };
    for (; i + 48 <= length; i += 32) {
        const uint64_t equal = equal16(i) | equal16(i + 16) << 16 | equal16(i + 32) << 32;
        uint64_t gaps = equal & 0xFFFFFFFFu;
        for (int k = 1; k <= run_gap; ++k) gaps &= equal >> k;
        if (gaps) return i + std::countr_zero(gaps);
    }
#endif
    if constexpr (std::endian::native == std::endian::little) {
        for (; i + 8 + run_gap <= length; i += 8) {
            uint64_t gaps = ~uint64_t{0};
            for (int k = 0; k <= run_gap; ++k)
                gaps &= equal_bytes(load_u64(from + i + k), load_u64(to + i + k));
            if (gaps) return i + std::countr_zero(gaps) / 8;
        }
    }
    for (; i + run_gap < length; ++i) {
        int k = 0;
        while (k <= run_gap && from[i + k] == to[i + k]) ++k;
        if (k > run_gap) return i;
    }
    return length;
}

// Appends the runs that turn `length` bytes at `from` into those at `to`, which lie
// at `offset` in the image. A run ends at the last differing byte before a gap of more
// than run_gap equal bytes, or before the block's end.
void diff_block(const uint8_t* from, const uint8_t* to, int length, int offset, RunList& out) {
    int i = 0;
    while (i < length) {
        // Equal stretches go by in blocks: most of the image never changes.
        while (i + 64 <= length && std::memcmp(from + i, to + i, 64) == 0) i += 64;
        while (i < length && from[i] == to[i]) ++i;
        if (i >= length) break;
        const int start = i;
        int end = gap_from(from, to, start + 1, length);
        while (from[end - 1] == to[end - 1]) --end;  // equal bytes before the block's end
        append_run(out, offset + start, from + start, to + start, end - start);
        i = end;
    }
}

// The runs from image `from` to the document as it is, within a stretch.
void diff_live(std::span<const uint8_t> from, const Stretch& s, RunList& out) {
    const ImageLayout l = layout_of(from);
    const auto* page = reinterpret_cast<const uint8_t*>(document_page(s.page));
    diff_block(from.data() + s.cell_offset(l), page + 2 * s.cells.first, s.cell_bytes(), s.cell_offset(l),
               out);
    diff_block(from.data() + s.code_offset(l), line_draw_map.data() + s.cells.first, s.code_bytes(),
               s.code_offset(l), out);
    if (!s.has_plane(l)) return;
    // The plane is sparse in the document and whole in the image: the stretch's
    // colours are laid out as the image keeps them first.
    static std::vector<uint8_t> live;
    live.resize(static_cast<size_t>(s.plane_bytes()));
    const ExtendedPlane& plane = document_page_colours(s.page);
    for (int i = s.cells.first; i <= s.cells.last; ++i) {
        const CellColours c = plane.at(static_cast<size_t>(i));
        uint8_t* at = live.data() + 8 * (i - s.cells.first);
        write_u32(at, c.fg);
        write_u32(at + 4, c.bg);
    }
    diff_block(from.data() + s.plane_offset(l), live.data(), s.plane_bytes(), s.plane_offset(l), out);
}

// One stored run: its image offset and length, and where its bytes start.
struct RunAt {
    int offset = 0, length = 0;
    size_t at = 0;  // index of the run's header in its list
    int end() const { return offset + length; }
};
RunAt run_at(std::span<const uint8_t> runs, size_t i) {
    return {static_cast<int>(read_u32(&runs[i])), static_cast<int>(read_u32(&runs[i + 4])), i};
}
size_t run_size(const RunAt& r) { return run_header + 2 * static_cast<size_t>(r.length); }

// The start of the last run in `out` from byte `from` on, or `from` when there is none.
size_t last_run_from(const RunList& out, size_t from) {
    size_t last = from;
    for (size_t i = from; i < out.size(); i += run_size(run_at(out.view(), i))) last = i;
    return last;
}

// Gathers the runs of diff_block calls made left to right over pieces of one image
// (`before` is the image the runs start from): a run that reaches a piece's end
// joins the first run of the next piece when no more than a gap lies between them,
// as one comparison of the two whole images gives it.
class PieceDiff {
public:
    PieceDiff(RunList& out, std::span<const uint8_t> before)
        : out(out), before(before), start(out.size()), last_run(out.size()) {}
    void diff(const uint8_t* from, const uint8_t* to, size_t length, size_t offset) {
        if (length == 0) return;
        const size_t first_new = out.size();
        diff_block(from, to, static_cast<int>(length), static_cast<int>(offset), out);
        if (first_new == out.size()) return;
        if (first_new > start) join_at(first_new);
        last_run = last_run_from(out, last_run);
    }

private:
    // The run at `first_new` and the one before it again as one where they are close,
    // the equal bytes between them as the image before has them. The two are joined
    // where they lie: the right run and those after it are set aside, the left run's
    // new bytes move up past the old bytes that it gains, and the rest is written
    // after them, so that joining runs of megabytes copies them once.
    void join_at(size_t first_new) {
        const RunAt left = run_at(out.view(), last_run), right = run_at(out.view(), first_new);
        if (right.offset - left.end() > run_gap) return;
        const auto left_length = static_cast<size_t>(left.length),
                   right_length = static_cast<size_t>(right.length),
                   gap = static_cast<size_t>(right.offset - left.end());
        RunList& rest = history.scratch;
        rest.clear();
        rest.append(out.view().subspan(first_new + run_header));
        out.cut_to(left.at + run_size(left));
        uint8_t* run = out.extend(2 * (gap + right_length)) - run_size(left);
        uint8_t* old_bytes = run + run_header;
        uint8_t* new_bytes = old_bytes + left_length + gap + right_length;
        std::memmove(new_bytes, old_bytes + left_length, left_length);
        for (size_t i = 0; i < gap; ++i) {
            const size_t at = static_cast<size_t>(left.end()) + i;
            old_bytes[left_length + i] = new_bytes[left_length + i] = at < before.size() ? before[at] : 0;
        }
        const uint8_t* r = rest.view().data();
        std::memcpy(old_bytes + left_length + gap, r, right_length);
        std::memcpy(new_bytes + left_length + gap, r + right_length, right_length);
        write_u32(run + 4, static_cast<uint32_t>(left_length + gap + right_length));
        out.append(rest.view().subspan(2 * right_length));
    }
    RunList& out;
    std::span<const uint8_t> before;
    size_t start, last_run;
};

// The runs that turn the last image into the document as it is. The document is read
// in place, part by part, so that no copy of it is made. Where a page changed its size
// the two differ in length: a document longer than the last image (a fill that makes
// the Restore page a canvas) grows the last image by zeros first, as taking the pass
// grows it anyway, so that each part is compared in one piece; the bytes past the end
// of a shorter document are compared with zeros.
void diff_document(RunList& out) {
    static std::vector<uint8_t> scratch;
    const ImageParts parts = document_image_parts(scratch);
    if (parts.size() > history.last.size()) history.last.resize(parts.size());
    const std::span<const uint8_t> last = history.last;
    PieceDiff pieces(out, last);
    size_t offset = 0;
    for (const auto& part : parts.part) {
        pieces.diff(last.data() + offset, part.data(), part.size(), offset);
        offset += part.size();
    }
    if (last.size() > offset)
        pieces.diff(last.data() + offset, zeros(last.size() - offset), last.size() - offset, offset);
}

// Copies the document into the last image.
void capture_last() {
    static std::vector<uint8_t> scratch;
    const ImageParts parts = document_image_parts(scratch);
    history.last.resize(parts.size());
    parts.copy_to(history.last.data());
}

// Whether a list's runs go left to right without overlapping, as a comparison makes
// them (a journal's may not).
bool runs_in_order(std::span<const uint8_t> runs) {
    int end = 0;
    for (size_t i = 0; i < runs.size(); i += run_size(run_at(runs, i))) {
        const RunAt r = run_at(runs, i);
        if (r.offset < end) return false;
        end = r.end();
    }
    return true;
}

// Scratch for compose_runs.
struct ComposeScratch {
    std::vector<std::pair<int, int>> spans;  // [first, end) image bytes
    std::vector<size_t> at;                  // where each span's bytes start in `old`
    std::vector<uint8_t> old, padded;
};
ComposeScratch composing;

// The runs from the image before the changes `lists` hold (oldest first) to `image`,
// as diff_block over the two whole images gives them, without keeping the image
// before: every byte that differs lies in a run of some list, the oldest run over a
// byte holds what it was, and a byte that no run covers is as `image` has it (past
// its end, zero, as images of two sizes are compared). Runs closer than a gap join,
// the equal bytes between them taken from `image`.
void compose_runs(std::span<const std::span<const uint8_t>> lists, std::span<const uint8_t> image,
                  RunList& out) {
    auto& spans = composing.spans;
    spans.clear();
    bool in_order = true;
    for (const auto list : lists) {
        const auto from = static_cast<ptrdiff_t>(spans.size());
        for (size_t i = 0; i < list.size(); i += run_size(run_at(list, i)))
            spans.emplace_back(run_at(list, i).offset, run_at(list, i).end());
        in_order = in_order && runs_in_order(list);
        if (in_order && lists.size() <= 2)
            std::inplace_merge(spans.begin(), spans.begin() + from, spans.end());
    }
    if (!in_order || lists.size() > 2) std::sort(spans.begin(), spans.end());
    size_t kept = 0;
    for (const auto& span : spans) {
        if (kept > 0 && span.first <= spans[kept - 1].second + run_gap)
            spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
        else
            spans[kept++] = span;
    }
    spans.resize(kept);
    // Each span's bytes before: the image's, then each list's old bytes from the newest
    // list to the oldest, so that the oldest stays.
    const auto image_byte = [&](size_t i) -> uint8_t { return i < image.size() ? image[i] : 0; };
    auto& at = composing.at;
    auto& old = composing.old;
    at.assign(1, 0);
    for (const auto& [first, end] : spans) at.push_back(at.back() + static_cast<size_t>(end - first));
    old.resize(at.back());
    for (size_t k = 0; k < kept; ++k) {
        const auto [first, end] = spans[k];
        const size_t inside = std::min(static_cast<size_t>(end), std::max(image.size(), size_t(first)));
        if (inside > static_cast<size_t>(first))
            std::memcpy(&old[at[k]], image.data() + first, inside - static_cast<size_t>(first));
        std::fill(old.begin() + static_cast<ptrdiff_t>(at[k] + (inside - static_cast<size_t>(first))),
                  old.begin() + static_cast<ptrdiff_t>(at[k + 1]), 0);
    }
    for (size_t l = lists.size(); l-- > 0;) {
        const auto list = lists[l];
        for (size_t i = 0; i < list.size(); i += run_size(run_at(list, i))) {
            const RunAt r = run_at(list, i);
            // The span that holds the run: the last that starts at or before it.
            const auto k = static_cast<size_t>(
                std::upper_bound(spans.begin(), spans.end(), std::pair{r.offset, INT32_MAX}) - spans.begin() -
                1);
            std::memcpy(&old[at[k] + static_cast<size_t>(r.offset - spans[k].first)], &list[i + run_header],
                        static_cast<size_t>(r.length));
        }
    }
    for (size_t k = 0; k < kept; ++k) {
        const auto [first, end] = spans[k];
        const uint8_t* now = image.data() + first;
        if (static_cast<size_t>(end) > image.size()) {
            composing.padded.resize(static_cast<size_t>(end - first));
            for (int i = first; i < end; ++i)
                composing.padded[static_cast<size_t>(i - first)] = image_byte(i);
            now = composing.padded.data();
        }
        diff_block(&old[at[k]], now, end - first, first, out);
    }
}

// Checks that runs lie inside the largest image; a journal is outside input.
bool runs_valid(std::span<const uint8_t> runs) {
    size_t i = 0;
    while (i < runs.size()) {
        if (runs.size() - i < run_header) return false;
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        if (length == 0 || offset + length > most_image_bytes || (runs.size() - i - run_header) / 2 < length)
            return false;
        i += run_header + 2 * length;
    }
    return true;
}

// True when one side of every run (the new bytes when `new_side`) is what `image`
// holds, past its end zeros, as two sizes are compared. A replayed pass is taken only
// when its old bytes are the image's: only then does an undo of it bring back an image
// that was there.
bool image_holds(std::span<const uint8_t> runs, std::span<const uint8_t> image, bool new_side) {
    for (size_t i = 0; i < runs.size();) {
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        const uint8_t* side = &runs[i + run_header + (new_side ? length : 0)];
        for (size_t k = 0; k < length; ++k)
            if (side[k] != (offset + k < image.size() ? image[offset + k] : 0)) return false;
        i += run_header + 2 * length;
    }
    return true;
}

// Writes the old (`new_values` false) or the new bytes of every run into `image`.
// Where a page changed its size the image grows or shrinks with it: its fixed part
// then says how long it is.
void apply_runs(std::span<const uint8_t> runs, ImageBytes& image, bool new_values) {
    for (size_t i = 0; i < runs.size();) {
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        if (offset + length > image.size()) image.resize(offset + length);
        std::memcpy(image.data() + offset, &runs[i + run_header + (new_values ? length : 0)], length);
        i += run_header + 2 * length;
    }
    const ImageLayout l = layout_of(image);
    if (l.size >= static_cast<size_t>(document_image::fixed_size) && l.size <= most_image_bytes)
        image.resize(l.size);
}

// True when the image that `runs` make of the history's is one the editor could have
// made: runs that reach the sizes in its fixed part, or past its end, are tried on a
// copy first.
bool runs_keep_layout(std::span<const uint8_t> runs) {
    bool reshapes = false;
    for (size_t i = 0; i < runs.size();) {
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        if (offset < static_cast<size_t>(document_image::fixed_size) || offset + length > history.last.size())
            reshapes = true;
        i += run_header + 2 * length;
    }
    if (!reshapes) return true;
    ImageBytes tried;
    tried.assign(history.last);
    apply_runs(runs, tried, true);
    return layout_of(tried).valid;
}

// True when every run lies in the line codes: a page switch reads the codes of the
// page shown.
bool only_line_codes(std::span<const uint8_t> runs) {
    const ImageLayout l = layout_of(history.last);
    for (size_t i = 0; i < runs.size();) {
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        if (offset < l.line_codes || offset + length > l.line_codes + l.line_codes_count) return false;
        i += run_header + 2 * length;
    }
    return true;
}

struct StepView {
    HistoryPlace before, after;
    std::span<const uint8_t> runs;
};

HistoryPlace read_place(const uint8_t* p, uint8_t page) {
    HistoryPlace place{page, 0, 0};
    std::memcpy(&place.x, p, 2);
    std::memcpy(&place.y, p + 2, 2);
    return place;
}

StepView step_at(size_t start) {
    const uint8_t* p = history.arena.data() + start;
    const uint32_t size = read_u32(p);
    return {read_place(p + 5, p[4]),
            read_place(p + 9, p[4]),
            {p + step_header, size - step_header - step_trailer}};
}

size_t step_before(size_t end) { return end - read_u32(history.arena.data() + end - step_trailer); }

// The oldest steps go until the history fits its budget; the newest always stays.
void keep_to_budget() {
    // Only steps that can be undone go; the newest always stays. (A new step has just
    // dropped the redo branch, so the oldest step is one that is done.)
    while (history.done > 1 && history.undone == 0 && history_memory_used() > history.budget) {
        history.front += read_u32(history.arena.data() + history.front);
        --history.done;
    }
    // Dropped steps leave the arena's front unused; it is given back in one move.
    if (history.front > (size_t{1} << 20) && history.front > history.arena.size() / 2) {
        history.arena.erase_front(history.front);
        history.head -= history.front;
        history.front = 0;
    }
}

// Writes a step's header, runs and trailer at `p`; the runs are there already when
// `in_place` (written where the step keeps them).
void write_step(uint8_t* p, const HistoryPlace& before, const HistoryPlace& after,
                std::span<const uint8_t> runs, bool in_place = false) {
    const size_t size = step_header + runs.size() + step_trailer;
    write_u32(p, static_cast<uint32_t>(size));
    p[4] = before.page;
    std::memcpy(p + 5, &before.x, 2);
    std::memcpy(p + 7, &before.y, 2);
    std::memcpy(p + 9, &after.x, 2);
    std::memcpy(p + 11, &after.y, 2);
    if (!runs.empty() && !in_place) std::memcpy(p + step_header, runs.data(), runs.size());
    write_u32(p + size - step_trailer, static_cast<uint32_t>(size));
}

// A new step; `in_place` when its runs were written where it keeps them (a RunList
// at the arena's end past the step's header, with no redo branch before it).
void push_step(const HistoryPlace& before, const HistoryPlace& after, std::span<const uint8_t> runs,
               bool in_place = false) {
    const size_t bytes = runs.size();
    if (!in_place) history.arena.resize(history.head);  // a new step drops the redo branch
    history.undone = 0;
    const size_t start = history.head;
    // The arena may move as it grows: runs written in place move with it.
    history.arena.resize(start + step_header + bytes + step_trailer);
    uint8_t* p = history.arena.data() + start;
    write_step(p, before, after, in_place ? std::span<const uint8_t>{p + step_header, bytes} : runs,
               in_place);
    history.head = history.arena.size();
    ++history.done;
    keep_to_budget();
}

// Writes `runs` over the step at the top, which a joining pass has grown: the arena
// grows by only what the step gains.
void replace_top_step(const HistoryPlace& before, const HistoryPlace& after, std::span<const uint8_t> runs) {
    const size_t start = step_before(history.head);
    history.arena.resize(start + step_header + runs.size() + step_trailer);
    write_step(history.arena.data() + start, before, after, runs);
    history.head = history.arena.size();
    keep_to_budget();
}

// The top step's runs after a pass that joins it: the step's, the quiet passes' since
// and the pass's, as one change from the image before the step to the last image.
void join_top_step(std::span<const uint8_t> pass, const HistoryPlace& after) {
    const StepView top = step_at(step_before(history.head));
    std::vector<std::span<const uint8_t>> lists{top.runs};
    if (!history.since_step.empty()) lists.push_back(history.since_step.view());
    lists.push_back(pass);
    history.merged.clear();
    compose_runs(lists, history.last, history.merged);
    history.since_step.clear();
    replace_top_step(top.before, after, history.merged);
}

// A quiet pass is kept with those since the top step, for a join that may follow.
void note_quiet_pass(std::span<const uint8_t> runs) {
    if (runs.empty()) return;
    if (history.since_step.empty()) {
        history.since_step.append(runs);
        return;
    }
    const std::span<const uint8_t> lists[] = {history.since_step.view(), runs};
    history.scratch.clear();
    compose_runs(lists, history.last, history.scratch);
    std::swap(history.since_step, history.scratch);
}

// Takes a pass whose runs (from the last image to the document) are known.
// A new step's runs may lie where it keeps them already (`in_place`, see push_step).
void take_pass(HistoryEvent event, const HistoryPlace& before, const HistoryPlace& after,
               std::span<const uint8_t> runs, bool in_place = false) {
    apply_runs(runs, history.last, true);
    if (event == HistoryEvent::new_step) {
        push_step(before, after, runs, in_place);
        history.open = true;
        history.since_step.clear();
    } else if (event == HistoryEvent::join_step) {
        join_top_step(runs, after);
    } else {
        note_quiet_pass(runs);
    }
}

// Writes the runs of the joins replayed since the step's runs were last made.
void settle_replayed_step() {
    if (replayed.ends.empty()) return;
    const StepView top = step_at(step_before(history.head));
    std::vector<std::span<const uint8_t>> lists{top.runs};
    if (!history.since_step.empty()) lists.push_back(history.since_step.view());
    size_t from = 0;
    for (const size_t end : replayed.ends) {
        lists.push_back(replayed.joins.view().subspan(from, end - from));
        from = end;
    }
    history.merged.clear();
    compose_runs(lists, history.last, history.merged);
    history.since_step.clear();
    replayed.joins.clear();
    replayed.ends.clear();
    replace_top_step(top.before, replayed.after, history.merged);
}

// A replayed pass: a join is only noted; every other pass settles the step first
// and is taken as it was live.
void replay_pass(const HistoryPass& pass) {
    if (pass.event == HistoryEvent::join_step) {
        apply_runs(pass.runs, history.last, true);
        replayed.joins.append(pass.runs);
        replayed.ends.push_back(replayed.joins.size());
        replayed.after = pass.after;
        return;
    }
    settle_replayed_step();
    take_pass(pass.event, pass.before, pass.after, pass.runs);
}

void tell_listener(HistoryEvent event, const HistoryPlace& before, const HistoryPlace& after,
                   std::span<const uint8_t> runs, size_t image_before, bool taken_back = false) {
    if (history.listener) history.listener(HistoryPass{event, before, after, runs, taken_back, image_before});
}

// The runs from `before` to the last image, images of two sizes compared as if the
// shorter went on in zeros.
void diff_from(std::span<const uint8_t> before, RunList& out) {
    const std::span<const uint8_t> last = history.last;
    const size_t both = std::min(before.size(), last.size());
    PieceDiff pieces(out, before);
    pieces.diff(before.data(), last.data(), both, 0);
    if (last.size() > both)
        pieces.diff(zeros(last.size() - both), last.data() + both, last.size() - both, both);
    if (before.size() > both)
        pieces.diff(before.data() + both, zeros(before.size() - both), before.size() - both, both);
}

HistoryPlace current_place() { return {editor.current_page, editor.cursor_x, editor.cursor_y}; }

// Whether a pass of this kind at the cursor may join the step at the top.
bool joins_open_step(PassKind kind) {
    if (!history.open || history.undone != 0 || history.done == 0) return false;
    if (history.continue_requested) return true;
    if (kind != history.open_kind) return false;
    if (kind == PassKind::trail) return true;
    return kind == PassKind::space && std::abs(editor.cursor_x - history.space_x) <= 1 &&
           std::abs(editor.cursor_y - history.space_y) <= 1;
}

// Shows the page a step was made on and puts the cursor where it was.
void show_step_place(const HistoryPlace& place) {
    editor.cursor_x = std::clamp<PlotUnit>(place.x, 0, editor.plot_columns - 1);
    editor.cursor_y = std::clamp<PlotUnit>(place.y, 0, editor.plot_rows - 1);
    area_operation.steps_left = 0;
    area_operation.anchor_count = 0;
}

// Makes the step's page the current one before its bytes go back: its line codes
// belong to that page. The switch is a quiet pass of its own.
void switch_to_step_page(uint8_t page) {
    if (page == editor.current_page || page >= page_count) return;
    const HistoryPlace before = current_place();
    const size_t size_before = history.last.size();
    document_select_page(page);
    rebuild_line_draw_map();
    history.runs.clear();
    diff_document(history.runs);
    take_pass(HistoryEvent::quiet, before, current_place(), history.runs);
    tell_listener(HistoryEvent::quiet, before, current_place(), history.runs, size_before);
}

bool undo_in_image() {
    if (history.done == 0) return false;
    const size_t start = step_before(history.head);
    apply_runs(step_at(start).runs, history.last, false);
    history.head = start;
    --history.done;
    ++history.undone;
    history.open = false;
    history.since_step.clear();
    return true;
}

bool redo_in_image() {
    if (history.undone == 0) return false;
    const size_t start = history.head;
    apply_runs(step_at(start).runs, history.last, true);
    history.head = start + read_u32(history.arena.data() + start);
    ++history.done;
    --history.undone;
    history.open = false;
    history.since_step.clear();
    return true;
}

// Takes a step back (`undo`) or again and tells the listener what changed: the step's
// runs where they are exactly that, else the bytes between the images before and after.
void move_in_history(const StepView& step, bool undo) {
    const HistoryPlace before = current_place();
    // A quiet pass since the step (a page switch changes the count of line codes) may
    // have changed its bytes: then taking it back, or again, changes more than its runs.
    const bool exact = image_holds(step.runs, history.last, undo);
    const size_t size_before = history.last.size();
    std::vector<uint8_t> image_before;
    if (!exact) image_before.assign(history.last.data(), history.last.data() + history.last.size());
    if (undo)
        undo_in_image();
    else
        redo_in_image();
    document_restore(history.last.data(), history.last.size());
    show_step_place(undo ? step.before : step.after);
    const HistoryEvent event = undo ? HistoryEvent::undo : HistoryEvent::redo;
    if (exact) {
        tell_listener(event, before, current_place(), step.runs, size_before, undo);
        return;
    }
    history.runs.clear();
    diff_from(image_before, history.runs);
    tell_listener(event, before, current_place(), history.runs, size_before);
}

// Scratch that one pass of a tall canvas grew to megabytes is given back after it.
void release_scratch() {
    constexpr size_t most = size_t{1} << 20;
    history.runs.release_over(most);
    history.merged.release_over(most);
    history.scratch.release_over(most);
    const auto release = [](auto& v) {
        if (v.capacity() * sizeof v[0] > most) std::remove_reference_t<decltype(v)>().swap(v);
    };
    release(composing.spans);
    release(composing.at);
    release(composing.old);
    release(composing.padded);
}

}  // namespace

void history_continue_step() { history.continue_requested = true; }

void history_start() {
    history.budget = settings().undo_budget_mb << 20;
    capture_last();
    history.arena.clear();
    history.since_step.clear();
    history.front = history.head = 0;
    history.done = history.undone = 0;
    history.open = false;
    replayed = ReplayedStep{};
}

void history_begin_pass() {
    history.pass_start = current_place();
    history.continue_requested = false;
}

void history_end_pass(PassKind kind) {
    settle_replayed_step();
    const HistoryPlace before = history.pass_start, after = current_place();
    const size_t size_before = history.last.size();
    const DocumentTouch touched = document_take_touch();
    // A pass that ran no command wrote only through the document calls, so only the
    // stretch they touched is compared; a command's pass is compared whole. Most
    // passes change nothing, and the document is read in place to find that out.
    // A page whose size changed outside a command (at start-up, say) has moved what
    // follows it in the image: only a whole comparison finds the pass's bytes then, as
    // it does for cells touched past the current page's end.
    const bool in_stretch = kind != PassKind::command && !history.continue_requested && !touched.colours &&
                            history.last.size() == document_image_size() &&
                            (touched.empty() || touched.last < document_page_cells(editor.current_page));
    const Stretch stretch{editor.current_page, touched};
    history.runs.clear();
    // A pass compared whole may be a step of megabytes (a fill of a tall canvas): its
    // runs are written at the arena's end, where a new step keeps them.
    RunList in_arena(history.arena, history.head + step_header);
    RunList* runs = &history.runs;
    if (in_stretch) {
        if (!touched.empty()) diff_live(history.last, stretch, history.runs);
    } else if (!document_matches(history.last.data(), history.last.size())) {
        if (history.undone == 0) runs = &in_arena;
        diff_document(*runs);
    }
    if (runs->empty()) {
        if (kind == PassKind::command) history.open = false;
        // A page switch is journalled so that a recovery opens on the page in use.
        if (before.page != after.page) tell_listener(HistoryEvent::quiet, before, after, {}, size_before);
        return;
    }
    HistoryEvent event;
    if (joins_open_step(kind))
        event = HistoryEvent::join_step;
    else if (only_line_codes(runs->view()))
        event = HistoryEvent::quiet;
    else
        event = HistoryEvent::new_step;
    const bool in_place = runs->in_arena() && event == HistoryEvent::new_step;
    if (runs->in_arena() && !in_place) {  // no new step: the arena's end was scratch
        history.runs.append(runs->view());
        history.arena.resize(history.head);
        runs = &history.runs;
    }
    take_pass(event, before, after, runs->view(), in_place);
    // The arena may have moved under a step taken in place: its runs are read again.
    tell_listener(event, before, after, in_place ? step_at(step_before(history.head)).runs : runs->view(),
                  size_before);
    if (event == HistoryEvent::new_step) history.open_kind = kind;
    if (event != HistoryEvent::quiet && kind == PassKind::space) {
        history.space_x = editor.cursor_x;
        history.space_y = editor.cursor_y;
    }
    if (kind == PassKind::command && !history.continue_requested) history.open_kind = PassKind::command;
    release_scratch();
}

bool history_undo() {
    settle_replayed_step();
    if (history.done == 0) {
        console_sound(50);
        console_nosound();
        return false;
    }
    const StepView step = step_at(step_before(history.head));
    switch_to_step_page(step.before.page);
    move_in_history(step, true);
    release_scratch();
    return true;
}

bool history_redo() {
    settle_replayed_step();
    if (history.undone == 0) {
        console_sound(50);
        console_nosound();
        return false;
    }
    const StepView step = step_at(history.head);
    switch_to_step_page(step.before.page);
    move_in_history(step, false);
    release_scratch();
    return true;
}

bool history_replay(const HistoryPass& pass) {
    switch (pass.event) {
        case HistoryEvent::undo: settle_replayed_step(); return undo_in_image();
        case HistoryEvent::redo: settle_replayed_step(); return redo_in_image();
        case HistoryEvent::join_step:
            if (history.done == 0 || history.undone != 0) return false;
            [[fallthrough]];
        case HistoryEvent::new_step:
        case HistoryEvent::quiet:
            if (!runs_valid(pass.runs) || !image_holds(pass.runs, history.last, false) ||
                !runs_keep_layout(pass.runs))
                return false;
            replay_pass(pass);
            return true;
    }
    return false;
}

void history_show_image() { document_restore(history.last.data(), history.last.size()); }

const uint8_t* history_image() { return history.last.data(); }

size_t history_image_size() { return history.last.size(); }

void history_set_image(const uint8_t* image, size_t size) {
    history.last.assign({image, size});
    history.since_step.clear();
}

void history_set_listener(HistoryListener listener) { history.listener = listener; }

void history_set_budget(size_t bytes) {
    settle_replayed_step();
    history.budget = bytes;
    keep_to_budget();
}

size_t history_memory_used() {
    settle_replayed_step();
    return history.arena.size() - history.front;
}

int history_undo_count() { return history.done; }
int history_redo_count() { return history.undone; }

void history_reset() {
    const HistoryListener listener = history.listener;
    history.arena.release();
    history = History{};
    replayed = ReplayedStep{};
    history.listener = listener;
    history.budget = settings().undo_budget_mb << 20;
}
