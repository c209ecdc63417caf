// The undo history: one arena of steps, oldest first. A step is its header (size,
// page, cursor before and after), its runs of changed image bytes with the old and
// the new values, and its size again at the end, so that the arena can be walked
// both ways without an index.
#include "model/history.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/settings.hpp"
#include "model/state.hpp"

namespace {

using Image = std::vector<uint8_t>;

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
ImageLayout layout_of(const Image& image) { return document_image_layout(image.data(), image.size()); }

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

// A scratch list of runs, written through a pointer. It grows only past the most it
// has held, so that appending a run copies the run's bytes and nothing more (a vector
// of bytes zeroes whatever it grows by, and its inserts cost more than the copies).
class RunList {
public:
    void clear() { used = 0; }
    bool empty() const { return used == 0; }
    size_t size() const { return used; }
    std::span<const uint8_t> view() const { return {bytes.data(), used}; }
    operator std::span<const uint8_t>() const { return view(); }
    // Room for `n` more bytes at the end, which the caller writes.
    uint8_t* extend(size_t n) {
        if (used + n > bytes.size()) bytes.resize(std::max(used + n, 2 * bytes.size()));
        uint8_t* p = bytes.data() + used;
        used += n;
        return p;
    }
    void append(std::span<const uint8_t> more) {
        if (!more.empty()) std::memcpy(extend(more.size()), more.data(), more.size());
    }

private:
    std::vector<uint8_t> bytes;
    size_t used = 0;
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
    }
    uint8_t* bytes = nullptr;
    size_t used = 0, reserved = 0;
};

struct History {
    Image last;  // the document as the last pass left it
    Image base;  // the document before the step in progress
    Image now;   // scratch: the document captured after a pass that is compared whole
    ArenaBytes arena;
    size_t front = 0;  // first byte of the oldest step
    size_t head = 0;   // end of the last step not undone
    int done = 0, undone = 0;
    // The step at the top can still take passes, and of which kind it is.
    bool open = false;
    PassKind open_kind = PassKind::command;
    PlotUnit space_x = 0, space_y = 0;
    bool continue_requested = false;
    // The open step's passes all ran no command: its changes lie in this stretch.
    bool step_in_stretch = false;
    Stretch step_stretch;
    HistoryPlace pass_start;
    size_t budget = size_t{64} << 20;
    HistoryListener listener = nullptr;
    RunList runs;    // scratch for a pass's runs
    RunList merged;  // and for a step with the pass joined to it
    // Set by a pass that joins within the step's stretch: the cells the pass touched,
    // so that only those are compared again.
    bool join_in_stretch = false;
    bool step_runs_current = false;  // a quiet pass since leaves them behind the image
    DocumentTouch pass_touch;
};
History history;

// A replayed trail joins its step once a record: making the step's runs again at
// each would cost the step's size a record. Instead the image bytes that the step's
// passes changed are noted, and the runs are made once from them when something
// next reads the step. (The memory budget is thus checked when the step is settled,
// not at each of its joins.)
struct ReplayedStep {
    bool spans_known = false;                // `spans` hold every byte changed since the step began
    bool runs_behind = false;                // joins were taken that the step's runs do not hold yet
    bool resized = false;                    // and one of them had a run past the image's end
    std::vector<std::pair<int, int>> spans;  // [first, end) image bytes
    size_t merged_spans = 0;                 // how many were left by the last merge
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

// Appends the runs that turn image `from` into image `to`. Images of two sizes (a
// page that changed its size) are compared as if the shorter went on in zeros: its
// own sizes, in the fixed part, say where it ends.
void history_diff(const Image& from, const Image& to, RunList& out) {
    if (from.size() == to.size()) {
        diff_block(from.data(), to.data(), static_cast<int>(from.size()), 0, out);
        return;
    }
    // Only the shorter is copied to be padded: at a canvas's size each is megabytes.
    Image shorter = from.size() < to.size() ? from : to;
    const Image& longer = from.size() < to.size() ? to : from;
    shorter.resize(longer.size(), 0);
    const bool grew = from.size() < to.size();
    diff_block(grew ? shorter.data() : from.data(), grew ? to.data() : shorter.data(),
               static_cast<int>(longer.size()), 0, out);
}

// The runs from image `from` to the document as it is, within a stretch.
void diff_live(const Image& from, const Stretch& s, RunList& out) {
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

// The runs from image `from` to image `to`, within a stretch.
void diff_stretch(const Image& from, const Image& to, const Stretch& s, RunList& out) {
    const ImageLayout l = layout_of(to);
    diff_block(from.data() + s.cell_offset(l), to.data() + s.cell_offset(l), s.cell_bytes(), s.cell_offset(l),
               out);
    diff_block(from.data() + s.code_offset(l), to.data() + s.code_offset(l), s.code_bytes(), s.code_offset(l),
               out);
    if (s.has_plane(l))
        diff_block(from.data() + s.plane_offset(l), to.data() + s.plane_offset(l), s.plane_bytes(),
                   s.plane_offset(l), out);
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

// Gathers runs from differing bytes given left to right, as diff_block's scan makes
// them: a differing byte no more than run_gap equal bytes past the open run joins it.
// A chain is a stretch from one differing byte to another with no longer gap inside.
struct RunBuilder {
    const uint8_t* from;
    const uint8_t* to;
    RunList& out;
    int start = -1, end = -1;

    void add_chain(int first, int chain_end) {
        if (start >= 0 && first - end <= run_gap) {
            end = chain_end;
            return;
        }
        close();
        start = first;
        end = chain_end;
    }
    void close() {
        if (start < 0) return;
        append_run(out, start, from + start, to + start, end - start);
        start = -1;
    }
};

// Sorts the noted spans and joins those that overlap or touch.
void merge_spans() {
    auto& spans = replayed.spans;
    std::sort(spans.begin(), spans.end());
    size_t kept = 0;
    for (const auto& span : spans) {
        if (kept > 0 && span.first <= spans[kept - 1].second)
            spans[kept - 1].second = std::max(spans[kept - 1].second, span.second);
        else
            spans[kept++] = span;
    }
    spans.resize(kept);
    replayed.merged_spans = kept;
}

// Notes the bytes a replayed pass's runs change. A long trail writes the same few
// cells again and again, so the list is merged whenever it has doubled.
void note_spans(std::span<const uint8_t> runs) {
    for (size_t i = 0; i < runs.size(); i += run_size(run_at(runs, i))) {
        const RunAt r = run_at(runs, i);
        replayed.spans.emplace_back(r.offset, r.end());
    }
    if (replayed.spans.size() >= 2 * replayed.merged_spans + 1024) merge_spans();
}

// The runs from `from` to `to`, comparing only the merged spans, which hold every
// byte that differs: what diff_block over the whole image gives.
void diff_spans(const uint8_t* from, const uint8_t* to, RunList& out) {
    RunBuilder runs{from, to, out};
    for (const auto& [first, end] : replayed.spans)
        for (int i = first; i < end; ++i)
            if (from[i] != to[i]) runs.add_chain(i, i + 1);
    runs.close();
}

// The runs from `from` to `to` over one block of the image, given `old`, the block's
// runs before bytes [a, b) of `to` changed (nothing else in the block changed). The
// result is what diff_block over the block gives, but only [a, b) is compared: an old
// run more than a gap away from it stands, and the differing bytes of a run that
// reaches into it are still one chain on either side, so only its ends are looked for.
void rediff_block(std::span<const uint8_t> old, const uint8_t* from, const uint8_t* to, int a, int b,
                  RunList& out) {
    size_t k = 0;
    while (k < old.size() && run_at(old, k).end() + run_gap < a) k += run_size(run_at(old, k));
    out.append(old.first(k));
    RunBuilder runs{from, to, out};
    // Only one old run can start before a and come within a gap of it.
    if (k < old.size() && run_at(old, k).offset < a) {
        const RunAt r = run_at(old, k);
        int last = std::min(r.end(), a) - 1;
        while (from[last] == to[last]) --last;  // the run's first byte differs
        runs.add_chain(r.offset, last + 1);
    }
    for (int i = a; i < b; ++i)
        if (from[i] != to[i]) runs.add_chain(i, i + 1);
    // The old runs that start within a gap past b; only the last of them can reach past it.
    for (; k < old.size() && run_at(old, k).offset <= b + run_gap; k += run_size(run_at(old, k))) {
        const RunAt r = run_at(old, k);
        if (r.end() <= b) continue;
        int first = std::max(r.offset, b);
        while (from[first] == to[first]) ++first;  // the run's last byte differs
        runs.add_chain(first, r.end());
    }
    runs.close();
    out.append(old.subspan(k));
}

// The open step's runs after a pass that touched `history.pass_touch` of the step's
// page, from its runs before: only the touched cells and codes are compared again.
void rediff_stretch(std::span<const uint8_t> old, RunList& out) {
    const Stretch touch{history.step_stretch.page, history.pass_touch};
    const ImageLayout l = layout_of(history.last);
    // The cells' runs come before the line codes', and those before the colours'.
    const auto runs_before = [&](size_t from, size_t offset) {
        while (from < old.size() && run_at(old, from).offset < static_cast<int>(offset))
            from += run_size(run_at(old, from));
        return from;
    };
    const size_t codes = runs_before(0, l.line_codes);
    const size_t colours = runs_before(codes, l.line_codes + l.line_codes_count);
    rediff_block(old.first(codes), history.base.data(), history.last.data(), touch.cell_offset(l),
                 touch.cell_offset(l) + touch.cell_bytes(), out);
    rediff_block(old.subspan(codes, colours - codes), history.base.data(), history.last.data(),
                 touch.code_offset(l), touch.code_offset(l) + touch.code_bytes(), out);
    if (touch.has_plane(l))
        rediff_block(old.subspan(colours), history.base.data(), history.last.data(), touch.plane_offset(l),
                     touch.plane_offset(l) + touch.plane_bytes(), out);
    else
        out.append(old.subspan(colours));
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

// True when the old bytes of every run are what `image` holds: only then does an undo
// of a replayed pass bring back an image that was there.
bool runs_start_from(std::span<const uint8_t> runs, const Image& image) {
    for (size_t i = 0; i < runs.size();) {
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        const uint8_t* old = &runs[i + run_header];
        // Past the image's end it goes on in zeros, as two sizes are compared.
        for (size_t k = 0; k < length; ++k)
            if (old[k] != (offset + k < image.size() ? image[offset + k] : 0)) return false;
        i += run_header + 2 * length;
    }
    return true;
}

// Writes the old (`new_values` false) or the new bytes of every run into `image`.
// Where a page changed its size the image grows or shrinks with it: its fixed part
// then says how long it is.
void apply_runs(std::span<const uint8_t> runs, Image& image, bool new_values) {
    for (size_t i = 0; i < runs.size();) {
        const size_t offset = read_u32(&runs[i]), length = read_u32(&runs[i + 4]);
        if (offset + length > image.size()) image.resize(offset + length, 0);
        std::memcpy(image.data() + offset, &runs[i + run_header + (new_values ? length : 0)], length);
        i += run_header + 2 * length;
    }
    const ImageLayout l = layout_of(image);
    if (l.size >= static_cast<size_t>(document_image::fixed_size) && l.size <= most_image_bytes)
        image.resize(l.size, 0);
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
    Image tried = history.last;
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

// Writes a step's header, runs and trailer at `p`.
void write_step(uint8_t* p, const HistoryPlace& before, const HistoryPlace& after,
                std::span<const uint8_t> runs) {
    const size_t size = step_header + runs.size() + step_trailer;
    write_u32(p, static_cast<uint32_t>(size));
    p[4] = before.page;
    std::memcpy(p + 5, &before.x, 2);
    std::memcpy(p + 7, &before.y, 2);
    std::memcpy(p + 9, &after.x, 2);
    std::memcpy(p + 11, &after.y, 2);
    if (!runs.empty()) std::memcpy(p + step_header, runs.data(), runs.size());
    write_u32(p + size - step_trailer, static_cast<uint32_t>(size));
}

void push_step(const HistoryPlace& before, const HistoryPlace& after, std::span<const uint8_t> runs) {
    history.arena.resize(history.head);  // a new step drops the redo branch
    history.undone = 0;
    const size_t start = history.arena.size();
    history.arena.resize(start + step_header + runs.size() + step_trailer);
    write_step(history.arena.data() + start, before, after, runs);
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

// The last image becomes the document after the pass: `now` where the pass captured
// it, which is exchanged rather than copied (a fill of a tall canvas is megabytes),
// or the last image with the pass's runs applied.
void advance_last(std::span<const uint8_t> runs, Image* now) {
    if (now)
        std::swap(history.last, *now);
    else
        apply_runs(runs, history.last, true);
}

// Takes a pass whose runs (from the last image to the document) are known, and
// `now`, the document captured, where the pass was compared whole.
void take_pass(HistoryEvent event, const HistoryPlace& before, const HistoryPlace& after,
               std::span<const uint8_t> runs, Image* now = nullptr) {
    if (event == HistoryEvent::new_step) {
        if (now)
            std::swap(history.base, history.last);  // the old base is scratch from here
        else
            history.base = history.last;
        advance_last(runs, now);
        push_step(before, after, runs);
        history.open = true;
        history.step_runs_current = true;
    } else if (event == HistoryEvent::join_step) {
        advance_last(runs, now);
        const StepView top = step_at(step_before(history.head));
        const HistoryPlace first = top.before;
        RunList& merged = history.merged;
        merged.clear();
        // A page that changed its size moved what follows it: only a whole comparison
        // finds the step's bytes then.
        const bool same_size = history.base.size() == history.last.size();
        if (same_size && history.step_in_stretch && history.join_in_stretch)
            rediff_stretch(top.runs, merged);
        else if (same_size && history.step_in_stretch)
            diff_stretch(history.base, history.last, history.step_stretch, merged);
        else
            history_diff(history.base, history.last, merged);
        history.join_in_stretch = false;
        replace_top_step(first, after, merged);
        history.step_runs_current = true;
    } else {
        advance_last(runs, now);
        history.step_runs_current = false;
    }
}

// Writes the runs of the joins replayed since the step's runs were last made.
void settle_replayed_step() {
    if (!replayed.runs_behind) return;
    replayed.runs_behind = false;
    merge_spans();
    const bool resized = std::exchange(replayed.resized, false);
    history.merged.clear();
    // A join with a run past the image's end resized it, zero-filling or cutting bytes
    // no span names, and its own span may lie past the end: only a whole comparison is
    // right then.
    if (!resized && history.base.size() == history.last.size())
        diff_spans(history.base.data(), history.last.data(), history.merged);
    else
        history_diff(history.base, history.last, history.merged);
    replace_top_step(step_at(step_before(history.head)).before, replayed.after, history.merged);
    history.step_runs_current = true;
}

// Forgets the replayed step's spans: the step was settled and is no longer open.
void forget_replayed_step() {
    if (!replayed.spans_known) return;
    settle_replayed_step();
    replayed.spans_known = false;
    replayed.spans.clear();
    replayed.merged_spans = 0;
}

// Whether a run ends past `size` bytes: applied, it resizes the image, if only for a
// moment before the image's fixed part cuts it back.
bool reaches_past(std::span<const uint8_t> runs, size_t size) {
    for (size_t i = 0; i < runs.size(); i += run_size(run_at(runs, i)))
        if (static_cast<size_t>(run_at(runs, i).end()) > size) return true;
    return false;
}

// A replayed pass: a join of a step whose changed bytes are known is only noted;
// every other pass settles the step first and is taken as it was live.
void replay_pass(const HistoryPass& pass) {
    if (pass.event == HistoryEvent::join_step && replayed.spans_known) {
        if (reaches_past(pass.runs, history.last.size())) replayed.resized = true;
        apply_runs(pass.runs, history.last, true);
        note_spans(pass.runs);
        replayed.after = pass.after;
        replayed.runs_behind = true;
        return;
    }
    settle_replayed_step();
    take_pass(pass.event, pass.before, pass.after, pass.runs);
    if (pass.event == HistoryEvent::new_step) {
        history.step_in_stretch = false;
        replayed.spans.clear();
        replayed.merged_spans = 0;
        replayed.spans_known = true;
    }
    if (replayed.spans_known) note_spans(pass.runs);
}

void tell_listener(HistoryEvent event, const HistoryPlace& before, const HistoryPlace& after,
                   std::span<const uint8_t> runs) {
    if (history.listener) history.listener(HistoryPass{event, before, after, runs});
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
    document_select_page(page);
    rebuild_line_draw_map();
    history.runs.clear();
    document_capture(history.now);
    history_diff(history.last, history.now, history.runs);
    take_pass(HistoryEvent::quiet, before, current_place(), history.runs);
    tell_listener(HistoryEvent::quiet, before, current_place(), history.runs);
}

// The runs that turn a step's image after into its image before: its old and new
// bytes change places. An undo hands them on, so that a journal that never had the
// step can still record what the undo changed.
void invert_runs(std::span<const uint8_t> runs, RunList& out) {
    out.clear();
    for (size_t i = 0; i < runs.size(); i += run_size(run_at(runs, i))) {
        const RunAt r = run_at(runs, i);
        const uint8_t* old = &runs[i + run_header];
        append_run(out, r.offset, old + r.length, old, r.length);
    }
}

bool undo_in_image() {
    if (history.done == 0) return false;
    const size_t start = step_before(history.head);
    apply_runs(step_at(start).runs, history.last, false);
    history.head = start;
    --history.done;
    ++history.undone;
    history.open = false;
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
    return true;
}

}  // namespace

void history_continue_step() { history.continue_requested = true; }

void history_start() {
    history.budget = settings().undo_budget_mb << 20;
    document_capture(history.last);
    history.base = history.last;
    history.arena.clear();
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
    forget_replayed_step();
    const HistoryPlace before = history.pass_start, after = current_place();
    const DocumentTouch touched = document_take_touch();
    // A pass that ran no command wrote only through the document calls, so only the
    // stretch they touched is compared; a command's pass is compared whole. Most
    // passes change nothing, and the document is read in place to find that out.
    // A page whose size changed outside a command (at start-up, say) has moved what
    // follows it in the image: only a whole comparison finds the pass's bytes then.
    const bool in_stretch = kind != PassKind::command && !history.continue_requested && !touched.colours &&
                            history.last.size() == document_image_size();
    const Stretch stretch{editor.current_page, touched};
    history.runs.clear();
    bool captured = false;  // history.now holds the document
    if (in_stretch) {
        if (!touched.empty()) diff_live(history.last, stretch, history.runs);
    } else if (!document_matches(history.last.data(), history.last.size())) {
        document_capture(history.now);
        history_diff(history.last, history.now, history.runs);
        captured = true;
    }
    if (history.runs.empty()) {
        if (kind == PassKind::command) history.open = false;
        // A page switch is journalled so that a recovery opens on the page in use.
        if (before.page != after.page) tell_listener(HistoryEvent::quiet, before, after, {});
        return;
    }
    HistoryEvent event;
    if (joins_open_step(kind))
        event = HistoryEvent::join_step;
    else if (only_line_codes(history.runs))
        event = HistoryEvent::quiet;
    else
        event = HistoryEvent::new_step;
    // The stretch every change since the open step began lies in, while the passes
    // since then ran no command (quiet ones included, so that a join compares all
    // that a whole comparison would).
    if (event == HistoryEvent::new_step) {
        history.step_in_stretch = in_stretch;
        history.step_stretch = stretch;
    } else if (!in_stretch || history.step_stretch.page != stretch.page) {
        history.step_in_stretch = false;
    } else {
        if (event == HistoryEvent::join_step) {
            history.join_in_stretch = history.step_in_stretch && history.step_runs_current;
            history.pass_touch = touched;
        }
        history.step_stretch.cells.first = std::min(history.step_stretch.cells.first, touched.first);
        history.step_stretch.cells.last = std::max(history.step_stretch.cells.last, touched.last);
    }
    take_pass(event, before, after, history.runs, captured ? &history.now : nullptr);
    tell_listener(event, before, after, history.runs);
    if (event == HistoryEvent::new_step) history.open_kind = kind;
    if (event != HistoryEvent::quiet && kind == PassKind::space) {
        history.space_x = editor.cursor_x;
        history.space_y = editor.cursor_y;
    }
    if (kind == PassKind::command && !history.continue_requested) history.open_kind = PassKind::command;
}

bool history_undo() {
    forget_replayed_step();
    if (history.done == 0) {
        console_sound(50);
        console_nosound();
        return false;
    }
    const StepView step = step_at(step_before(history.head));
    switch_to_step_page(step.before.page);
    const HistoryPlace before = current_place();
    undo_in_image();
    document_restore(history.last.data(), history.last.size());
    show_step_place(step.before);
    invert_runs(step.runs, history.runs);
    tell_listener(HistoryEvent::undo, before, current_place(), history.runs);
    return true;
}

bool history_redo() {
    forget_replayed_step();
    if (history.undone == 0) {
        console_sound(50);
        console_nosound();
        return false;
    }
    const StepView step = step_at(history.head);
    switch_to_step_page(step.before.page);
    const HistoryPlace before = current_place();
    redo_in_image();
    document_restore(history.last.data(), history.last.size());
    show_step_place(step.after);
    tell_listener(HistoryEvent::redo, before, current_place(), step.runs);
    return true;
}

bool history_replay(const HistoryPass& pass) {
    switch (pass.event) {
        case HistoryEvent::undo: forget_replayed_step(); return undo_in_image();
        case HistoryEvent::redo: forget_replayed_step(); return redo_in_image();
        case HistoryEvent::join_step:
            if (history.done == 0 || history.undone != 0) return false;
            [[fallthrough]];
        case HistoryEvent::new_step:
        case HistoryEvent::quiet:
            if (!runs_valid(pass.runs) || !runs_start_from(pass.runs, history.last) ||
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
    history.last.assign(image, image + size);
    history.base = history.last;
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
