// The session's crash journal: writing its records as the history takes each pass,
// reading them back, and replaying them through the history after a crash.
#include "model/journal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

#include "console/console.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/file_format.hpp"
#include "model/history.hpp"
#include "model/page.hpp"
#include "model/sauce.hpp"
#include "model/saved_pages.hpp"
#include "model/state.hpp"

namespace {

constexpr uint8_t start_record = 'S';
constexpr uint8_t pass_record = 'P';
constexpr uint8_t names_record = 'N';
constexpr uint8_t art_record = 'A';
// The half-block mode whose plot units the places that follow are in (1 byte): the
// cursor comes back where it was, and shows as it did.
constexpr uint8_t half_block_record = 'H';
static_assert(start_record != 0 && pass_record != 0 && names_record != 0 && art_record != 0 &&
                  half_block_record != 0,
              "the room reserved after the records is zeros: a 0 type is no record");
// The last byte is the version: 2 since the image holds pages of any size, with the
// sizes in its fixed part and runs of 32-bit offsets and lengths.
constexpr char magic[8] = {'M', 'X', 'J', 'O', 'U', 'R', 'N', '4'};
constexpr char current_version = magic[sizeof magic - 1];
// Journals of version 2 hold images without a colour part, which read as images of a
// document without extended colours: they are read as they are. Before version 4 a
// pass's runs held their old bytes beside the new; the replay has those in its image,
// so a pass now writes half as much (a fill of a tall canvas, megabytes).
constexpr char readable_versions[] = {'2', '3', '4'};
bool runs_hold_old_bytes(char version) { return version < '4'; }
bool art_holds_fonts(char version) { return version >= '4'; }
constexpr size_t record_frame = 1 + 4 + 4;
constexpr size_t name_bytes = FileName::max_length + 1;
constexpr size_t names_size = page_count * (name_bytes + 2);
constexpr size_t place_size = 5;
// The start record: what comes before the document's image, then the image.
constexpr size_t start_prefix_v2 = sizeof magic + 8 + 4 + names_size + place_size;
// From version 3 the start describes its image, as an undo file does: the size of the
// image's fixed part, which fixes its layout, and a hash of the whole start image.
constexpr size_t start_prefix = start_prefix_v2 + 4 + 8;

// The version of a start record's magic that this MORVEX reads, or 0.
char start_version(const uint8_t* payload, size_t size) {
    if (size < sizeof magic || std::memcmp(payload, magic, sizeof magic - 1) != 0) return 0;
    for (const char v : readable_versions)
        if (payload[sizeof magic - 1] == static_cast<uint8_t>(v)) return v;
    return 0;
}
size_t start_prefix_of(char version) { return version == '2' ? start_prefix_v2 : start_prefix; }

// A hash of the start image: a start whose image is not what was written is refused.
// Version 3 took FNV-1a, a byte at a time (5 ms over a 20,000-row canvas); version 4
// takes the CRC-32 that the records are checked with, which folds 16 bytes at a time.
// An image in pieces goes on from the hash of the pieces before.
constexpr uint64_t fnv_start = 14695981039346656037ull;
uint64_t fnv_hash(const uint8_t* image, size_t size, uint64_t h) {
    for (size_t i = 0; i < size; ++i) h = (h ^ image[i]) * 1099511628211ull;
    return h;
}
uint64_t image_hash_start(char version) { return version == '3' ? fnv_start : 0; }
uint64_t image_hash(char version, const uint8_t* image, size_t size, uint64_t h) {
    return version == '3' ? fnv_hash(image, size, h) : journal_crc32(image, size, static_cast<uint32_t>(h));
}
// The longest image: four pages, the Restore page and the line codes of the largest
// canvases, and the fixed part.
constexpr size_t longest_image = document_image::most_size;
// The longest SAUCE tail: 1Ah, a full comment block and the record.
constexpr size_t longest_sauce = 1 + 5 + sauce_max_comments * sauce_comment_size + sauce_record_size;
// From version 4 each page's facts end with the font its file brought: 256 glyphs of
// up to 32 rows, as an XBin holds them.
constexpr size_t longest_font = 256 * 32;
constexpr size_t longest_art =
    1 + page_count * (4 + longest_sauce + 1 + FileName::max_length + 4 + 4 + longest_font);
// A record longer than this is a bad length: the largest pass changes the whole image.
constexpr size_t longest_payload =
    std::max(1 + 2 * place_size + 3 * longest_image, std::max(start_prefix + longest_image, longest_art));
constexpr int idle_flush_ms = 1000;
// The room reserved ahead of the records at a time: a drawing key's pass is about
// thirty bytes, so one piece lasts tens of thousands of keys.
constexpr size_t usual_reserve_piece = size_t{1} << 20;

// What a page keeps besides its cells, names and layout, so that a recovered page saves
// as the loaded one would: the SAUCE record it came with (the art layouts write it
// back) and the guard that stops a save of cut art over its taller file; and whether
// bit 7 brightens backgrounds (the record's iCE flag on the next save).
struct PageArt {
    SauceInfo sauce;
    CutArtFile cut;
};
struct ArtFacts {
    std::array<PageArt, page_count> pages;
    uint8_t bright_backgrounds = 0;
};

ArtFacts art_facts_now() {
    ArtFacts facts;
    for (int p = 0; p < page_count; ++p) facts.pages[p] = {page_record(p).sauce, page_record(p).cut};
    facts.bright_backgrounds = editor.bright_backgrounds;
    return facts;
}

// Compared in place after every pass: nothing is copied while they stay the same.
bool art_facts_are_now(const ArtFacts& facts) {
    for (int p = 0; p < page_count; ++p)
        if (facts.pages[p].sauce != page_record(p).sauce || facts.pages[p].cut != page_record(p).cut)
            return false;
    return facts.bright_backgrounds == editor.bright_backgrounds;
}

void set_art_facts(const ArtFacts& facts) {
    for (int p = 0; p < page_count; ++p) {
        page_record(p).sauce = facts.pages[p].sauce;
        page_record(p).cut = facts.pages[p].cut;
    }
    editor.bright_backgrounds = facts.bright_backgrounds;
}

// A page as the journal last wrote its name and layout, and the saves of it that the
// journal has taken in.
struct JournaledPage {
    FileName name;
    FileFormat format = format_normal;
    unsigned save_count = 0;
};

struct Journal {
    int fd = -1;
    std::string path;
    size_t written = 0;      // the end of the records in the file
    uint8_t* map = nullptr;  // the whole file mapped shared, or null: records go by write(2)
    size_t reserved = 0;     // the file's length while it is mapped
    bool failed = false;     // a write failed: the journal is given up, the editor goes on
    bool lost = false;       // cut short under the editor: rebuilt at the end of the pass
    // The steps the journal's own replay would hold: the top ones of the live history.
    int steps = 0, undone = 0;
    int beyond = 0;       // undone steps above those, which the journal never had
    int why = 0;          // the error of the write that failed
    bool reopen = false;  // removed after a save: the next change starts a new one
    SavedPages saved;     // what the pages' files hold, as far as telling a page as saved needs
    std::array<JournaledPage, page_count> pages;
    unsigned saves = 0;           // document_saves() when the save counts were last brought up to date
    ArtFacts art;                 // as the journal last wrote them
    uint8_t half_block_mode = 0;  // as the journal last wrote it
    // The version the file is written in: this MORVEX's, or that of a recovered journal
    // it carries on (whose runs and art facts then go on in that version's form).
    char version = current_version;
};
Journal journal;

// What the user has not been told yet: why the journal stopped, or where it was
// rebuilt. Each is told once in a session.
JournalNotice notice;
bool told_stopped = false;

void note_stop(const std::string& why) {
    if (told_stopped) return;
    told_stopped = true;
    notice = {JournalNotice::Kind::stopped, why};
}

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t get_u32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
void put_i16(std::vector<uint8_t>& out, int16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
}
int16_t get_i16(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }

void store_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// A place as put_place appends it.
void store_place(uint8_t* p, const HistoryPlace& place) {
    p[0] = place.page;
    for (int i = 0; i < 2; ++i) {
        p[1 + i] = static_cast<uint8_t>(static_cast<uint16_t>(place.x) >> (8 * i));
        p[3 + i] = static_cast<uint8_t>(static_cast<uint16_t>(place.y) >> (8 * i));
    }
}

// The two coordinates are 16 bits without sign: a place is never left of or above the
// page, and the rows of the tallest canvas in half blocks go past 32,767.
void put_place(std::vector<uint8_t>& out, const HistoryPlace& place) {
    out.resize(out.size() + place_size);
    store_place(out.data() + out.size() - place_size, place);
}
PlotUnit get_u16(const uint8_t* p) { return p[0] | p[1] << 8; }
HistoryPlace get_place(const uint8_t* p) { return {p[0], get_u16(p + 1), get_u16(p + 3)}; }

// A place the editor can be at: a page, and a cursor on the plot area of the largest
// canvas in the finest half-block units.
bool place_is_editors(const HistoryPlace& place) {
    return place.page < page_count && place.x >= 0 && place.x < 2 * canvas_max_columns && place.y >= 0 &&
           place.y < 2 * canvas_max_rows;
}

// Whether an image holds only values the editor itself writes. A journal is outside
// input: a width of 255, a header longer than its buffer or a line code past the
// glyph table would be taken on trust by every command that reads the document.
// The facts are the fixed part from the header lengths on: the lengths, the security
// flags, the access code, the text modes, the width and the sizes.
constexpr int facts_at = document_image::header_lengths;

bool facts_are_editors(const uint8_t* facts) {
    namespace at = document_image;
    const auto fact = [facts](int offset) { return facts[offset - facts_at]; };
    const auto mode_known = [](uint8_t mode) { return mode == 1 || mode == 3; };
    if (!mode_known(fact(at::text_mode)) || !mode_known(fact(at::restore_text_mode)) ||
        fact(at::screen_width) != columns_of_mode(fact(at::text_mode)) || fact(at::screen_width + 1) != 0)
        return false;
    for (int p = 0; p < page_count; ++p) {
        const int length = get_i16(facts + at::header_lengths - facts_at + 2 * p);
        if (length < 0 || length > header_size || fact(at::security_flags + p) > 1) return false;
    }
    return true;
}

bool line_code_is_editors(uint8_t code) { return code < line_glyph_for_code.size(); }

bool image_is_editors(const uint8_t* image, size_t size) {
    const ImageLayout l = document_image_layout(image, size);
    return l.valid && facts_are_editors(image + facts_at) &&
           std::all_of(image + l.line_codes, image + l.line_codes + l.line_codes_count, line_code_is_editors);
}

// A run as the history writes it: offset and length, four bytes each, then the old
// bytes and the new.
constexpr size_t run_header = 8;

// Whether `image` stays one the editor writes once a pass's runs are applied; runs
// that do not fit the image are left to the history to refuse. Runs that reach the
// fixed part (the sizes among it) or past the end are tried on a copy.
bool runs_keep_image_editors(const uint8_t* runs, size_t size, const uint8_t* image, size_t image_size) {
    const ImageLayout l = document_image_layout(image, image_size);
    bool reshapes = false;
    for (size_t i = 0; size - i >= run_header;) {
        const size_t offset = get_u32(runs + i), length = get_u32(runs + i + 4);
        if ((size - i - run_header) / 2 < length) return true;
        if (offset < static_cast<size_t>(document_image::fixed_size) || offset + length > image_size)
            reshapes = true;
        i += run_header + 2 * length;
    }
    // Runs that keep the layout are checked where they land; a pass that reshapes
    // the image moves its parts, so the image it makes is checked whole instead.
    if (!reshapes) {
        for (size_t i = 0; size - i >= run_header;) {
            const size_t offset = get_u32(runs + i), length = get_u32(runs + i + 4);
            const uint8_t* values = runs + i + run_header + length;
            for (size_t k = 0; k < length; ++k) {
                const size_t place = offset + k;
                if (place >= l.line_codes && place < l.line_codes + l.line_codes_count &&
                    !line_code_is_editors(values[k]))
                    return false;
            }
            i += run_header + 2 * length;
        }
        return true;
    }
    std::vector<uint8_t> tried(image, image + image_size);
    for (size_t i = 0; size - i >= run_header;) {
        const size_t offset = get_u32(runs + i), length = get_u32(runs + i + 4);
        if (offset + length > longest_image) return true;  // the history refuses it
        if (offset + length > tried.size()) tried.resize(offset + length, 0);
        std::memcpy(tried.data() + offset, runs + i + run_header + length, length);
        i += run_header + 2 * length;
    }
    const ImageLayout after = document_image_layout(tried.data(), tried.size());
    if (after.size >= static_cast<size_t>(document_image::fixed_size) && after.size <= longest_image)
        tried.resize(after.size, 0);
    return image_is_editors(tried.data(), tried.size());
}

// Each name in a field of its longest length and a NUL, then the layouts.
void put_names(std::vector<uint8_t>& out) {
    for (const Page& page : document_pages()) {
        const FileName& name = page.file_name;
        const size_t length = std::strlen(name.c_str());
        out.insert(out.end(), name.c_str(), name.c_str() + length);
        out.insert(out.end(), name_bytes - length, 0);
    }
    for (const Page& page : document_pages()) put_i16(out, page.file_format);
}

// A name ends at its first NUL; one without is cut to the longest a name may be.
void get_names(const uint8_t* p) {
    for (int i = 0; i < page_count; ++i) {
        const char* text = reinterpret_cast<const char*>(p + i * name_bytes);
        page_record(i).file_name = std::string_view(text, strnlen(text, FileName::max_length));
    }
    for (int i = 0; i < page_count; ++i) {
        // Any layout MORVEX knows, art layouts included; anything else guesses again.
        const auto format = static_cast<FileFormat>(get_i16(p + page_count * name_bytes + 2 * i));
        page_record(i).file_format = format_info(format) ? format : format_guess;
    }
}

// The art facts: bright backgrounds (1 byte); then for each page its SAUCE tail as
// a file ends with it (length, 4 bytes, 0 for none; 1Ah, comments, the record), the
// name of the taller file it was cut from (length, 1 byte; the name) and that file's
// rows (4 bytes, 0 when the page holds all of its file).
void put_art(std::vector<uint8_t>& out, bool with_fonts) {
    out.push_back(editor.bright_backgrounds ? 1 : 0);
    std::vector<uint8_t> tail;
    for (int p = 0; p < page_count; ++p) {
        tail.clear();
        if (page_record(p).sauce.present) sauce_append(page_record(p).sauce, tail);
        put_u32(out, static_cast<uint32_t>(tail.size()));
        out.insert(out.end(), tail.begin(), tail.end());
        const std::string& name = page_record(p).cut.name;
        const size_t length = std::min<size_t>(name.size(), FileName::max_length);
        out.push_back(static_cast<uint8_t>(length));
        out.insert(out.end(), name.begin(), name.begin() + static_cast<long>(length));
        put_u32(out, static_cast<uint32_t>(std::max(page_record(p).cut.rows, 0)));
        if (!with_fonts) continue;
        const std::vector<uint8_t>& font = page_record(p).sauce.file_font;
        put_u32(out, static_cast<uint32_t>(font.size()));
        out.insert(out.end(), font.begin(), font.end());
    }
}

// Takes the art facts only when the whole payload reads as put_art writes it.
bool get_art(const uint8_t* p, size_t size, bool with_fonts) {
    ArtFacts facts;
    size_t at = 0;
    const auto left = [&](size_t n) { return size - at >= n; };
    if (!left(1) || p[0] > 1) return false;
    facts.bright_backgrounds = p[at++];
    for (int page = 0; page < page_count; ++page) {
        if (!left(4)) return false;
        const uint32_t length = get_u32(p + at);
        at += 4;
        if (length > longest_sauce || !left(length)) return false;
        if (length > 0) {
            size_t content = 0;
            facts.pages[page].sauce = sauce_read({p + at, length}, &content);
            if (!facts.pages[page].sauce.present || content != 0) return false;
            at += length;
        }
        if (!left(1)) return false;
        const size_t name_length = p[at++];
        if (name_length > FileName::max_length || !left(name_length + 4)) return false;
        facts.pages[page].cut.name.assign(reinterpret_cast<const char*>(p + at), name_length);
        at += name_length;
        const uint32_t rows = get_u32(p + at);
        at += 4;
        if (rows > static_cast<uint32_t>(INT32_MAX)) return false;
        facts.pages[page].cut.rows = static_cast<int>(rows);
        if (!with_fonts) continue;
        if (!left(4)) return false;
        const uint32_t font_length = get_u32(p + at);
        at += 4;
        if (font_length % 256 != 0 || font_length > longest_font || !left(font_length)) return false;
        facts.pages[page].sauce.file_font.assign(p + at, p + at + font_length);
        at += font_length;
    }
    if (at != size) return false;
    set_art_facts(facts);
    return true;
}

// Another program may cut the file short under the editor (truncate, a cleanup): a
// store into a page past its new end raises SIGBUS. While a store is in progress the
// handler puts anonymous memory in place of the mapping, so that the copy ends, and
// notes the loss; the journal is rebuilt at the end of the pass. Any other SIGBUS
// goes on to the handler that was there before.
uint8_t* volatile guarded_map = nullptr;
volatile size_t guarded_length = 0;
volatile sig_atomic_t storing = 0, store_faulted = 0;
struct sigaction bus_before {};

extern "C" void journal_bus_handler(int sig, siginfo_t* info, void* context) {
    const auto* at = info ? static_cast<const uint8_t*>(info->si_addr) : nullptr;
    if (storing && info && info->si_code > 0 && at >= guarded_map && at < guarded_map + guarded_length &&
        ::mmap(guarded_map, guarded_length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
               -1, 0) != MAP_FAILED) {
        store_faulted = 1;
        return;
    }
    if (bus_before.sa_flags & SA_SIGINFO) {
        bus_before.sa_sigaction(sig, info, context);
        return;
    }
    // The action before (the default) again: a fault happens again on return, a
    // signal sent by someone is raised again.
    sigaction(SIGBUS, &bus_before, nullptr);
    if (!info || info->si_code <= 0) raise(sig);
}

void install_bus_guard() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = journal_bus_handler;
    action.sa_flags = SA_SIGINFO | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    sigaction(SIGBUS, &action, &bus_before);
}

// Copies into the mapping; false when the file turned out to be cut short.
bool guarded_copy(uint8_t* to, const uint8_t* from, size_t size) {
    guarded_map = journal.map;
    guarded_length = journal.reserved;
    storing = 1;
    // The copy stays between the two flags, where the handler looks for it.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(to, from, size);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    storing = 0;
    if (!store_faulted) return true;
    store_faulted = 0;
    return false;
}

// Whether the file is still as long as the journal made it (checked where a store
// could not notice: before the file grows, and before a write(2)).
bool file_still_whole(size_t length) {
    struct stat st {};
    return ::fstat(journal.fd, &st) != 0 || static_cast<size_t>(st.st_size) >= length;
}

// A cut within the mapping's last page raises no SIGBUS: the stores past the new end
// just vanish. So the file's length is also checked where a system call is made
// anyway: at idle, at a save and at the quit.
void note_if_cut_short() {
    if (journal.fd >= 0 && !journal.lost &&
        !file_still_whole(journal.map ? journal.reserved : journal.written))
        journal.lost = true;
}

// Whether the file still holds every record as it was written (defined with the reader).
bool records_read_back_whole();

// Tests can make reservations fail and make the pieces small.
size_t reserve_piece = usual_reserve_piece;
int reserve_fault_error = 0, reserve_fault_skip = 0;

bool reserve_fault_due() {
    if (reserve_fault_error == 0) return false;
    if (reserve_fault_skip-- > 0) return false;
    errno = reserve_fault_error;
    reserve_fault_error = 0;
    return true;
}

// Makes the file `length` bytes, all of them allocated on the disk, and maps it whole
// (again, when it grows). The allocation is what keeps a store from ever meeting a
// full disk: without it a store into a hole could find no block and kill the
// program with SIGBUS. False when either step fails; the mapping as it was stays.
bool map_journal_to(size_t length) {
    if (reserve_fault_due()) return false;
    // Grown again, a file cut short would read as zeros where its records were.
    if (!file_still_whole(journal.reserved)) {
        journal.lost = true;
        return false;
    }
    const auto from = static_cast<off_t>(journal.reserved),
               more = static_cast<off_t>(length - journal.reserved);
    int result;
    while ((result = ::fallocate(journal.fd, 0, from, more)) != 0 && errno == EINTR) {
    }
    if (result != 0) return false;
    void* map = journal.map ? ::mremap(journal.map, journal.reserved, length, MREMAP_MAYMOVE)
                            : ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, journal.fd, 0);
    if (map == MAP_FAILED) return false;
    // A child of a fork would share the file's pages and could write into them.
    ::madvise(map, length, MADV_DONTFORK);
    journal.map = static_cast<uint8_t*>(map);
    journal.reserved = length;
    install_bus_guard();
    return true;
}

void unmap_journal() {
    if (journal.map) ::munmap(journal.map, journal.reserved);
    journal.map = nullptr;
    journal.reserved = 0;
}

// Room in the mapping for `size` more bytes, reserving a further piece when the
// records reach the end. When that fails the mapping goes, and the records that
// follow are written at the end of the last (the file may be longer: its reserved
// room reads as zeros, the journal's clean end).
bool mapped_room_for(size_t size) {
    if (!journal.map) return false;
    if (journal.reserved - journal.written >= size) return true;
    const size_t wanted = (journal.written + size + reserve_piece - 1) / reserve_piece * reserve_piece;
    if (map_journal_to(std::max(wanted, journal.reserved + reserve_piece))) return true;
    unmap_journal();
    return false;
}

// Writes all of `size` bytes at `at` by pwrite(2); false (errno saying why) when the
// file system takes no more.
bool write_all_at(const uint8_t* data, size_t size, size_t at) {
    while (size > 0) {
        const ssize_t n = ::pwrite(journal.fd, data, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        data += n, size -= static_cast<size_t>(n), at += static_cast<size_t>(n);
    }
    return true;
}

// A write that failed gives the journal up, and says why once.
void give_up_writing() {
    journal.failed = true;
    journal.why = errno ? errno : ENOSPC;
    note_stop(std::string("it could not be written: ") + std::strerror(journal.why));
}

// Stores of more than this go to the file by pwrite(2), into the room reserved for
// them, rather than through the mapping: the file's pages that a store touches
// become the process's memory, and a start record or a fill of a tall canvas is
// megabytes. A key's few bytes stay a store, with no system call.
constexpr size_t most_stored_through_map = size_t{64} << 10;

// A large part of a record, written into the mapped file's reserved room. The room is
// allocated, so only a file cut short under the editor can fail it, and pwrite(2)
// would not notice that (it writes past the end): the length is checked first.
bool write_into_room(const uint8_t* data, size_t size) {
    if (!file_still_whole(journal.reserved)) {
        journal.lost = true;
        return false;
    }
    if (write_all_at(data, size, journal.written)) return true;
    give_up_writing();
    return false;
}

// A record is stored into the mapped file: it is in the page cache the moment the
// copy ends, so a killed process or a closed terminal loses no finished pass, and a
// pass costs no system call. A process killed during the copy (or the write of a
// large part) leaves the record torn, which the reader drops. Without a mapping, one
// write(2) per part. A journal that cannot be written is given up rather than left
// half-kept.
void write_bytes(const uint8_t* data, size_t size) {
    if (journal.fd < 0 || journal.failed || journal.lost) return;
    if (mapped_room_for(size)) {
        if (size > most_stored_through_map) {
            if (!write_into_room(data, size)) return;
        } else if (!guarded_copy(journal.map + journal.written, data, size)) {
            journal.lost = true;
            return;
        }
    } else if (journal.lost || !file_still_whole(journal.written)) {
        journal.lost = true;
        return;
    } else if (!write_all_at(data, size, journal.written)) {
        give_up_writing();
        return;
    }
    journal.written += size;
    console_set_idle_work(journal_sync, idle_flush_ms);
}

// Writes `size` bytes and returns the check carried on over them. Megabytes go in
// pieces, each checked just before it is written, so that they are read from memory
// once rather than once for the check and again for the write.
uint32_t write_checked(const uint8_t* data, size_t size, uint32_t crc) {
    constexpr size_t piece = size_t{256} << 10;
    static_assert(piece > most_stored_through_map, "the pieces of a large part still go by pwrite(2)");
    for (size_t done = 0; done < size;) {
        const size_t n = std::min(piece, size - done);
        crc = journal_crc32(data + done, n, crc);
        write_bytes(data + done, n);
        done += n;
    }
    return crc;
}

// A record goes out as its frame's head (type and length), the payload and its check,
// so that a payload as large as the document is never copied again to frame it. A
// record cut short between the parts is a torn end, as one cut short in a copy.
// The payload is `payload` followed by the pieces of `more` (a document image,
// written from where it lies).
void write_record(uint8_t type, const std::vector<uint8_t>& payload,
                  std::span<const std::span<const uint8_t>> more = {}) {
    size_t length = payload.size();
    for (const auto piece : more) length += piece.size();
    uint8_t head[5] = {type};
    store_u32(head + 1, static_cast<uint32_t>(length));
    write_bytes(head, sizeof head);
    uint32_t crc = write_checked(payload.data(), payload.size(), journal_crc32(head, sizeof head));
    for (const auto piece : more) crc = write_checked(piece.data(), piece.size(), crc);
    uint8_t check[4];
    store_u32(check, crc);
    write_bytes(check, sizeof check);
}

void remember_names() {
    for (int p = 0; p < page_count; ++p) {
        journal.pages[p].name = page_record(p).file_name;
        journal.pages[p].format = page_record(p).file_format;
    }
}

bool names_are_now() {
    for (int p = 0; p < page_count; ++p)
        if (!(journal.pages[p].name == page_record(p).file_name) ||
            journal.pages[p].format != page_record(p).file_format)
            return false;
    return true;
}

// A changed page name or layout goes in before the pass that follows it.
void write_names_if_changed() {
    if (names_are_now()) return;
    remember_names();
    std::vector<uint8_t> payload;
    put_names(payload);
    write_record(names_record, payload);
}

// So do changed art facts (a load of art, or bright backgrounds switched).
void write_art_if_changed() {
    if (art_facts_are_now(journal.art)) return;
    journal.art = art_facts_now();
    std::vector<uint8_t> payload;
    put_art(payload, art_holds_fonts(journal.version));
    write_record(art_record, payload);
}

// One pass record, framed in place in one buffer that stays: a pass allocates nothing
// and copies its runs once. Runs of more than a few pages (a fill of a tall canvas)
// go out from where the history holds them, after the record's head, so that the
// buffer never grows to their size.
void write_pass_record(HistoryEvent event, const HistoryPlace& before, const HistoryPlace& after,
                       std::span<const std::span<const uint8_t>> pieces) {
    constexpr size_t head_size = 6 + 2 * place_size, framed_in_place = size_t{16} << 10;
    static std::vector<uint8_t> record;
    size_t runs_size = 0;
    for (const auto piece : pieces) runs_size += piece.size();
    const size_t length = 1 + 2 * place_size + runs_size;
    const bool in_place = runs_size <= framed_in_place;
    const size_t kept = in_place ? record_frame + length : head_size;
    if (record.size() < kept) record.resize(kept);
    uint8_t* p = record.data();
    p[0] = pass_record;
    store_u32(p + 1, static_cast<uint32_t>(length));
    p[5] = static_cast<uint8_t>(event);
    store_place(p + 6, before);
    store_place(p + 6 + place_size, after);
    if (in_place) {
        uint8_t* at = p + head_size;
        for (const auto piece : pieces) {
            if (!piece.empty()) std::memcpy(at, piece.data(), piece.size());
            at += piece.size();
        }
        store_u32(p + 5 + length, journal_crc32(p, 5 + length));
        write_bytes(p, record_frame + length);
        return;
    }
    write_bytes(p, head_size);
    uint32_t crc = journal_crc32(p, head_size);
    for (const auto piece : pieces) crc = write_checked(piece.data(), piece.size(), crc);
    uint8_t check[4];
    store_u32(check, crc);
    write_bytes(check, sizeof check);
}

// From version 4 a run whose new bytes repeat a pattern of 1, 2, 4 or 8 bytes (a fill,
// a cleared area: a cell, a line code, a cell's colours) is written as the pattern:
// the length's top bit set, the pattern's length in a byte, then the pattern. Only a
// run that lies within the image before the pass is written so, and the replay takes
// no other, so that a record of a few bytes never makes more than an image of bytes.
constexpr uint32_t repeated_run = uint32_t{1} << 31;
constexpr size_t repeated_from = 64;  // shorter runs are written as they are
static_assert(longest_image < repeated_run, "a run's length leaves its top bit for the repeated form");
constexpr size_t repeated_head = run_header + 1;

// The length of the shortest pattern that `bytes` repeats, or 0.
size_t repeated_pattern(std::span<const uint8_t> bytes) {
    if (bytes.size() < repeated_from) return 0;
    for (const size_t k : {1, 2, 4, 8})
        if (std::memcmp(bytes.data(), bytes.data() + k, bytes.size() - k) == 0) return k;
    return 0;
}

// A pass's runs in the history's form (offset, length, old bytes, new bytes), written
// in the journal's: each run's header and its new bytes, from where they lie, or its
// pattern (and the old bytes first, in a journal of the version before). An undo's
// runs that are the step's (`taken_back`) are written reversed, so that they take the
// step back. `image_before` is the image's size before the pass.
void write_pass_runs(HistoryEvent event, const HistoryPlace& before, const HistoryPlace& after,
                     std::span<const uint8_t> runs, size_t image_before, bool taken_back = false) {
    const bool old_bytes_too = runs_hold_old_bytes(journal.version);
    if (old_bytes_too && !taken_back) {
        write_pass_record(event, before, after, {&runs, 1});
        return;
    }
    static std::vector<std::span<const uint8_t>> pieces;
    // The heads of repeated runs, with their patterns: room for every run is made first,
    // so that the pieces that point into it stay where they are.
    static std::vector<std::array<uint8_t, repeated_head + 8>> heads;
    pieces.clear();
    heads.clear();
    size_t run_count = 0;
    for (size_t i = 0; runs.size() - i >= run_header; ++run_count) {
        const size_t length = get_u32(&runs[i + 4]);
        if ((runs.size() - i - run_header) / 2 < length) break;
        i += run_header + 2 * length;
    }
    heads.reserve(run_count);
    for (size_t i = 0; runs.size() - i >= run_header;) {
        const size_t offset = get_u32(&runs[i]), length = get_u32(&runs[i + 4]);
        if ((runs.size() - i - run_header) / 2 < length) break;
        const std::span<const uint8_t> old_bytes = runs.subspan(i + run_header, length),
                                       new_bytes = runs.subspan(i + run_header + length, length);
        const std::span<const uint8_t> written = taken_back ? old_bytes : new_bytes;
        const size_t pattern =
            old_bytes_too || offset + length > image_before ? 0 : repeated_pattern(written);
        if (pattern > 0) {
            auto& head = heads.emplace_back();
            store_u32(head.data(), static_cast<uint32_t>(offset));
            store_u32(head.data() + 4, static_cast<uint32_t>(length) | repeated_run);
            head[run_header] = static_cast<uint8_t>(pattern);
            std::memcpy(head.data() + repeated_head, written.data(), pattern);
            pieces.emplace_back(head.data(), repeated_head + pattern);
        } else {
            pieces.push_back(runs.subspan(i, run_header));
            if (old_bytes_too) pieces.push_back(taken_back ? new_bytes : old_bytes);
            pieces.push_back(written);
        }
        i += run_header + 2 * length;
    }
    write_pass_record(event, before, after, pieces);
}

// Whether the journal's replay could take the pass as it is, keeping its own count
// of steps in step with the live history: not a join or an undo of a step from
// before the journal began, nor a redo of one.
bool replay_takes(HistoryEvent event) {
    switch (event) {
        case HistoryEvent::new_step:
            ++journal.steps;
            journal.undone = journal.beyond = 0;
            return true;
        case HistoryEvent::join_step: return journal.steps > 0;
        case HistoryEvent::undo:
            if (journal.steps == 0) return ++journal.beyond, false;
            --journal.steps, ++journal.undone;
            return true;
        case HistoryEvent::redo:
            if (journal.beyond > 0) return --journal.beyond, false;
            if (journal.undone == 0) return false;
            --journal.undone, ++journal.steps;
            return true;
        case HistoryEvent::quiet: return true;
    }
    return false;
}

// A pass the replay could not take goes in as a change of no step, with the bytes it
// changed (for an undo or a redo, those of the step, which the history hands on).
void write_pass_as_bytes(const HistoryPass& pass) {
    write_pass_runs(HistoryEvent::quiet, pass.before, pass.after, pass.runs, pass.image_before,
                    pass.taken_back);
}

// And so does a change of the half-block mode's plot units.
void write_half_block_mode_if_changed() {
    if (journal.half_block_mode == editor.seen_half_block_mode) return;
    journal.half_block_mode = editor.seen_half_block_mode;
    write_record(half_block_record, {journal.half_block_mode});
}

// Where in a run of `length` bytes the bytes before `pass` lie, after its header: its
// old bytes, but the new ones of an undo's runs that are the step's, taken back.
size_t bytes_before(const HistoryPass& pass, size_t length) { return pass.taken_back ? length : 0; }

// The history's image before `pass`, in pieces: the image with the runs' old bytes in
// place of their new ones. Only runs in order among the cells, the line codes and the
// colours, which leave the image's layout as it was; false for any other.
bool pieces_before(const HistoryPass& pass, std::vector<std::span<const uint8_t>>& pieces) {
    namespace at = document_image;
    const uint8_t* image = history_image();
    const size_t size = history_image_size();
    const ImageLayout layout = document_image_layout(image, size);
    if (!layout.valid) return false;
    const auto reshapes = [&](size_t offset, size_t length) {
        const size_t colours = layout.colour_part;
        return offset < static_cast<size_t>(at::fixed_size) || offset + length > size ||
               (colours != 0 && offset < colours + at::colour_part_fixed && offset + length > colours);
    };
    const std::span<const uint8_t> runs = pass.runs;
    size_t from = 0;
    for (size_t i = 0; runs.size() - i >= run_header;) {
        const size_t offset = get_u32(&runs[i]), length = get_u32(&runs[i + 4]);
        if ((runs.size() - i - run_header) / 2 < length || offset < from || reshapes(offset, length))
            return false;
        pieces.emplace_back(image + from, offset - from);
        pieces.emplace_back(&runs[i + run_header + bytes_before(pass, length)], length);
        from = offset + length;
        i += run_header + 2 * length;
    }
    pieces.emplace_back(image + from, size - from);
    return true;
}

// The image before a pass that changed the image's layout (a canvas resized, a header
// edited), made whole: the history's image with the runs' old bytes written back, as
// long as its fixed part then says. A copy, but only for such a pass, once after a save.
bool image_before(const HistoryPass& pass, std::vector<uint8_t>& before) {
    before.assign(history_image(), history_image() + history_image_size());
    const std::span<const uint8_t> runs = pass.runs;
    for (size_t i = 0; runs.size() - i >= run_header;) {
        const size_t offset = get_u32(&runs[i]), length = get_u32(&runs[i + 4]);
        if ((runs.size() - i - run_header) / 2 < length || offset + length > longest_image) return false;
        if (offset + length > before.size()) before.resize(offset + length, 0);
        std::memcpy(before.data() + offset, &runs[i + run_header + bytes_before(pass, length)], length);
        i += run_header + 2 * length;
    }
    const ImageLayout layout = document_image_layout(before.data(), before.size());
    if (layout.size < static_cast<size_t>(document_image::fixed_size) || layout.size > before.size())
        return false;
    before.resize(layout.size);
    return document_image_layout(before.data(), before.size()).valid;
}

// Starts a journal again after a save that left nothing unsaved (defined with the
// other starts); true when the pass is to be recorded in it.
bool reopen_before(const HistoryPass& pass);

void write_pass(const HistoryPass& pass) {
    // Followed even while there is no file: after a save that left nothing unsaved,
    // the status line still asks.
    journal.saved.note_runs(pass.runs, history_image(), history_image_size());
    if (journal.fd < 0) {
        if (!journal.reopen) return;
        journal.reopen = false;
        if (!reopen_before(pass)) return;
    }
    write_names_if_changed();
    write_art_if_changed();
    write_half_block_mode_if_changed();
    if (!replay_takes(pass.event))
        write_pass_as_bytes(pass);
    else if (pass.event == HistoryEvent::undo || pass.event == HistoryEvent::redo)
        write_pass_record(pass.event, pass.before, pass.after, {});  // the replay has the step
    else
        write_pass_runs(pass.event, pass.before, pass.after, pass.runs, pass.image_before);
}

// The start's fields: the time, the process, the names and place, and the image's
// description (its fixed part's size and `hash`, its hash); the image follows them.
std::vector<uint8_t> start_fields(uint64_t hash) {
    std::vector<uint8_t> payload(magic, magic + sizeof magic);
    payload.reserve(start_prefix);
    const int64_t now = std::time(nullptr);
    for (int i = 0; i < 8; ++i)
        payload.push_back(static_cast<uint8_t>(static_cast<uint64_t>(now) >> (8 * i)));
    put_u32(payload, static_cast<uint32_t>(getpid()));
    put_names(payload);
    put_place(payload, {editor.current_page, editor.cursor_x, editor.cursor_y});
    put_u32(payload, static_cast<uint32_t>(document_image::fixed_size));
    for (int i = 0; i < 8; ++i) payload.push_back(static_cast<uint8_t>(hash >> (8 * i)));
    return payload;
}

// A start holds no art facts and no half-block mode (a replay starts from none), so
// the records of those the document has follow it.
void write_facts_after_start() {
    journal.art = ArtFacts{};
    write_art_if_changed();
    journal.half_block_mode = 0;
    write_half_block_mode_if_changed();
}

// A start record of `image` in `pieces`: its payload is the start's fields, then the
// pieces, written from where they lie.
void write_start_record(std::span<const std::span<const uint8_t>> pieces) {
    uint64_t hash = image_hash_start(current_version);
    for (const auto piece : pieces) hash = image_hash(current_version, piece.data(), piece.size(), hash);
    write_record(start_record, start_fields(hash), pieces);
}
void write_start_record(const uint8_t* image, size_t size) {
    const std::span<const uint8_t> whole{image, size};
    write_start_record({&whole, 1});
}

bool make_directories(const std::string& path) {
    for (size_t at = 1; at <= path.size(); ++at) {
        if (at != path.size() && path[at] != '/') continue;
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

// What a new journal takes as what the pages' files hold: the document as it is, as
// at a session's start, or what the journal knew of them already, for one started
// again in the session (with the saves it had taken in).
enum class Files { now, as_known };

// `mapped`: false for one that goes by write(2) from the start, as the journal it takes
// over from did on the same file system.
bool create_file(std::string* error, Files files = Files::now, bool mapped = true) {
    const std::string dir = journal_directory();
    if (dir.empty() || !make_directories(dir)) {
        if (error) *error = dir.empty() ? "no home directory" : std::strerror(errno);
        return false;
    }
    const int dir_fd = journal_open_directory(error);
    if (dir_fd < 0) return false;
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    // A journal started again within the second its last one began takes ".1", ".2"...
    // after the time: the process id stays last, where the scan reads it.
    std::string name;
    int why = 0;
    for (int again = 0; again < 10; ++again) {
        name = "session-" + std::string(stamp) + (again ? "." + std::to_string(again) : "") + "-" +
               std::to_string(getpid()) + ".journal";
        // Read and write: a shared mapping that is written needs both.
        journal.fd = ::openat(dir_fd, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        why = errno;
        if (journal.fd >= 0 || why != EEXIST) break;
    }
    journal.path = dir + "/" + name;
    ::close(dir_fd);
    if (journal.fd < 0) {
        if (error) *error = std::strerror(why);
        journal.path.clear();
        return false;
    }
    // Held for as long as the file is open: another MORVEX at start-up leaves a
    // journal alone while its session runs.
    ::flock(journal.fd, LOCK_EX | LOCK_NB);
    journal.written = 0;
    journal.failed = journal.lost = false;
    // The journal starts with no steps of its own; the history may hold some already.
    journal.steps = journal.undone = journal.beyond = 0;
    journal.version = current_version;
    // A file system that cannot reserve room or map the file takes write(2) instead.
    if (!mapped || !map_journal_to(reserve_piece)) unmap_journal();
    if (files == Files::now) {
        journal.saved.take_all(history_image(), history_image_size());
        for (int p = 0; p < page_count; ++p) journal.pages[p].save_count = document_save_count(p);
        journal.saves = document_saves();
    }
    remember_names();
    journal.art = art_facts_now();
    journal.half_block_mode = editor.seen_half_block_mode;
    history_set_listener(write_pass);
    return true;
}

// Whether a page, its size and its header are the same in two images.
bool same_page(int page, const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
    const ImageLayout la = document_image_layout(a, a_size), lb = document_image_layout(b, b_size);
    if (!la.valid || !lb.valid || la.page_bytes[page] != lb.page_bytes[page] ||
        std::memcmp(a + la.pages[page], b + lb.pages[page], la.page_bytes[page]) != 0)
        return false;
    const auto facts = document_image_page_facts(page);
    return std::all_of(facts.begin(), facts.end(), [&](const ImageRange& part) {
        return std::memcmp(a + part.offset, b + part.offset, part.size) == 0;
    });
}

}  // namespace

std::string journal_directory() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/') return std::string(state) + "/morvex";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.local/state/morvex";
    return "";
}

// A link to the directory is followed: what is checked is the directory it leads
// to, and the journals are created and read through the descriptor of that one.
int journal_open_directory(std::string* error) {
    const std::string dir = journal_directory();
    const int fd = dir.empty() ? -1 : ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = dir.empty() ? "no home directory" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        if (error) *error = "its folder is not private";
        ::close(fd);
        return -1;
    }
    return fd;
}

namespace {

// A journal whose first records could not be written says why and is not left
// behind half-kept.
bool started_or_removed(std::string* error) {
    if (!journal.failed) return true;
    journal_close_and_remove();
    journal.path.clear();
    if (error) *error = std::string("it could not be written: ") + std::strerror(journal.why);
    return false;
}

// A journal that cannot be opened is told about once, as one that stops later is.
bool opened_or_told(bool opened, const std::string& why, std::string* error) {
    if (!opened) note_stop(why);
    if (error) *error = why;
    return opened;
}

// The file was cut short under the editor and its records are gone. A new journal
// takes its place, so that a recovery finds every unsaved page (without the steps to
// undo, which were in the records). Only hashes of the files' cells are kept, not the
// cells: it starts with the document as it is, but with the first cell of each
// unsaved page changed, and one change puts those cells back. A recovery offers the
// pages that differ from the start, which are then exactly the unsaved ones.
void write_document_start();

void rebuild_lost_journal() {
    unmap_journal();
    ::close(journal.fd);
    journal.fd = -1;
    ::unlink(journal.path.c_str());
    std::string why;
    // The files as the old journal last knew them: a save in this pass is taken after
    // the rebuild.
    if (!create_file(&why, Files::as_known)) {
        journal.saved.forget();  // nothing follows the history's image from here
        note_stop(why);
        return;
    }
    write_document_start();
    if (!started_or_removed(&why))
        note_stop(why);
    else if (journal.lost)
        note_stop("it was cut short again");
    else
        notice = {JournalNotice::Kind::rebuilt, journal.path};
}

// A new journal's first records: the document as it is, the first cell's attribute
// of each page that differs from its file inverted, then one quiet pass that puts
// those bytes back. A recovery offers the pages that differ from the start: exactly
// the unsaved ones, with every cell.
void write_document_start() {
    const uint8_t* image = history_image();
    const size_t size = history_image_size();
    const ImageLayout layout = document_image_layout(image, size);
    std::vector<std::span<const uint8_t>> pieces;
    std::vector<uint8_t> changed, runs;  // the start's changed bytes, and the runs that put them back
    changed.reserve(page_count);
    size_t from = 0;
    for (int p = 0; p < page_count; ++p) {
        if (!layout.valid || !journal.saved.differs(p, image, size)) continue;
        const size_t at = layout.pages[p] + 1;  // the first cell's attribute
        changed.push_back(static_cast<uint8_t>(~image[at]));
        pieces.emplace_back(image + from, at - from);
        pieces.emplace_back(&changed.back(), 1);
        from = at + 1;
        put_u32(runs, static_cast<uint32_t>(at));
        put_u32(runs, 1);
        runs.push_back(changed.back());
        runs.push_back(image[at]);
    }
    pieces.emplace_back(image + from, size - from);
    write_start_record(pieces);
    write_facts_after_start();
    const HistoryPlace here{editor.current_page, editor.cursor_x, editor.cursor_y};
    write_pass_runs(HistoryEvent::quiet, here, here, runs, size);
}

// A save that leaves other pages unsaved starts the journal again from the document
// as it is: a recovery judges the pages against the journal's start, and a page
// saved since would be judged against what its file held before, so that a page
// saved and then taken back (an undo) would not be offered. The new file is written
// whole before the old one goes, so that a crash at any moment leaves one of them.
void start_again_after_save() {
    const std::string old_path = journal.path;
    const int old_fd = journal.fd;
    const size_t old_written = journal.written;
    const int steps = journal.steps, undone = journal.undone, beyond = journal.beyond;
    const bool mapped = journal.map != nullptr;
    unmap_journal();
    journal.fd = -1;
    std::string why;
    if (create_file(&why, Files::as_known, mapped)) {
        write_document_start();
        if (!journal.failed && !journal.lost) {
            ::close(old_fd);
            ::unlink(old_path.c_str());
            return;
        }
        journal_close_and_remove();
    }
    // The old journal goes on as it was, by write(2) from its end.
    journal.fd = old_fd;
    journal.path = old_path;
    journal.written = old_written;
    journal.failed = journal.lost = false;
    journal.steps = steps, journal.undone = undone, journal.beyond = beyond;
    history_set_listener(write_pass);
}

// Removed after a save left nothing unsaved, a new journal starts with the first pass
// that changes the document again. It starts from the image before that pass, which
// the pages' files hold, and takes the pass as its first record, so that the change
// shows as unsaved and a recovery offers it.
bool reopen_before(const HistoryPass& pass) {
    std::vector<std::span<const uint8_t>> pieces;
    std::vector<uint8_t> whole;
    if (!pieces_before(pass, pieces)) {
        if (!image_before(pass, whole)) {
            journal_open();
            return false;
        }
        pieces.assign(1, std::span<const uint8_t>(whole));
    }
    std::string why;
    if (!create_file(&why, Files::as_known)) return opened_or_told(false, why, nullptr);
    write_start_record(pieces);
    write_facts_after_start();
    return opened_or_told(started_or_removed(&why), why, nullptr);
}

// Closes the file and removes it; what the pages' files hold stays known.
void close_and_remove_file() {
    journal.reopen = false;
    history_set_listener(nullptr);
    if (journal.fd < 0) return;
    unmap_journal();
    ::close(journal.fd);
    journal.fd = -1;
    ::unlink(journal.path.c_str());
    console_set_idle_work(nullptr, -1);
}

}  // namespace

bool journal_open(std::string* error) {
    std::string why;
    if (!create_file(&why)) return opened_or_told(false, why, error);
    write_start_record(history_image(), history_image_size());
    write_facts_after_start();
    return opened_or_told(started_or_removed(&why), why, error);
}

namespace {

// Records of a recovered journal, written from where they lie, whose version the
// passes that follow keep. The start names this session's process and time instead,
// which another MORVEX at start-up compares with the process of that id; its check is
// made again over what is written.
void write_carried_records(const uint8_t* records, size_t size) {
    const size_t start_length = size >= record_frame ? get_u32(records + 1) : 0;
    if (size < record_frame + start_length || records[0] != start_record || start_length < start_prefix_v2) {
        write_bytes(records, size);
        return;
    }
    if (const char version = start_version(records + 5, start_length)) journal.version = version;
    constexpr size_t stamp_at = 5 + sizeof magic, stamp_size = 8 + 4;
    uint8_t stamp[stamp_size];
    const auto now = static_cast<uint64_t>(std::time(nullptr));
    for (int i = 0; i < 8; ++i) stamp[i] = static_cast<uint8_t>(now >> (8 * i));
    store_u32(stamp + 8, static_cast<uint32_t>(getpid()));
    const size_t start_end = 5 + start_length;
    uint32_t crc = write_checked(records, stamp_at, 0);
    crc = write_checked(stamp, stamp_size, crc);
    crc = write_checked(records + stamp_at + stamp_size, start_end - stamp_at - stamp_size, crc);
    uint8_t check[4];
    store_u32(check, crc);
    write_bytes(check, sizeof check);
    write_bytes(records + start_end + 4, size - start_end - 4);
}

}  // namespace

bool journal_open_with(const std::vector<uint8_t>& records, const std::vector<uint8_t>& files_image,
                       std::string* error) {
    std::string why;
    if (!create_file(&why)) return opened_or_told(false, why, error);
    // The recovered pages are unsaved: a save is judged against the files.
    if (document_image_layout(files_image.data(), files_image.size()).valid)
        journal.saved.take_files(files_image.data(), files_image.size());
    // The history is the records' replay: the journal holds every step it does.
    journal.steps = history_undo_count();
    journal.undone = history_redo_count();
    write_carried_records(records.data(), records.size());
    return opened_or_told(started_or_removed(&why), why, error);
}

// On Linux this writes the mapped records too: the dirty pages of a shared mapping
// are the file's pages in the page cache (msync with MS_SYNC is itself an fsync of
// the range there).
void journal_sync() {
    note_if_cut_short();
    if (journal.fd >= 0) ::fdatasync(journal.fd);
}

// After each pass the history's image is the document, so a saved page is taken from
// it where it lies.
void journal_end_pass() {
    if (journal.lost) rebuild_lost_journal();
    // Without a journal (none could be opened) there are no files to keep in step with.
    if (!journal.saved.known() || document_saves() == journal.saves) return;
    journal.saves = document_saves();
    bool saved = false;
    for (int p = 0; p < page_count; ++p) {
        if (document_save_count(p) == journal.pages[p].save_count) continue;
        saved = true;
        journal.pages[p].save_count = document_save_count(p);
        journal.saved.take_page(p, history_image(), history_image_size());
    }
    if (!saved || journal.fd < 0) return;
    for (int p = 0; p < page_count; ++p)
        if (journal.saved.differs(p, history_image(), history_image_size())) {
            start_again_after_save();
            journal_sync();
            return;
        }
    close_and_remove_file();
    journal.path.clear();
    journal.reopen = true;
    history_set_listener(write_pass);
}

// Each frame asks this of the page shown: the files' blocks are compared only where
// a pass changed the image since the last look.
bool journal_page_unsaved(int page) {
    if (page < 0 || page >= page_count) return false;
    return journal.saved.differs(page, history_image(), history_image_size());
}

// Without a journal nothing follows the history's image: no page is told unsaved.
void journal_close_and_remove() {
    close_and_remove_file();
    journal.saved.forget();
}

JournalKept journal_close_at_quit() {
    note_if_cut_short();
    // A file cut short and made long again has zeros where records were, which no
    // length shows: what is kept is read back once.
    if (journal.fd >= 0 && !journal.lost && !journal.failed && !records_read_back_whole())
        journal.lost = true;
    if (journal.lost) rebuild_lost_journal();
    // A journal that stopped still holds the drawing as far as it got.
    JournalKept kept;
    kept.whole = !journal.failed;
    if (journal.fd >= 0)
        for (int p = 0; p < page_count; ++p)
            if (journal.saved.differs(p, history_image(), history_image_size())) kept.pages.push_back(p);
    if (kept.pages.empty()) {
        journal_close_and_remove();
        return kept;
    }
    history_set_listener(nullptr);
    journal.saved.forget();
    console_set_idle_work(nullptr, -1);
    unmap_journal();
    // Kept without the room reserved after the records.
    if (::ftruncate(journal.fd, static_cast<off_t>(journal.written)) != 0) {
        // kept with it: the reserved room reads as the journal's clean end
    }
    ::fdatasync(journal.fd);
    ::close(journal.fd);
    journal.fd = -1;
    const size_t slash = journal.path.rfind('/') + 1;
    kept.path = journal.path.substr(0, slash) + "kept-" + journal.path.substr(slash);
    // Not renamed, it stays where the next start offers it.
    if (std::rename(journal.path.c_str(), kept.path.c_str()) != 0) kept.path = journal.path;
    journal.path.clear();
    return kept;
}

JournalNotice journal_take_notice() { return std::exchange(notice, JournalNotice{}); }

void journal_forget_notices() {
    notice = {};
    told_stopped = false;
}

const std::string& journal_path() { return journal.path; }

size_t journal_bytes_written() { return journal.written; }

bool journal_mapped() { return journal.map != nullptr; }

void journal_set_reserve_piece(size_t bytes) { reserve_piece = bytes > 0 ? bytes : usual_reserve_piece; }

void journal_inject_reserve_fault(int error_number, int skip) {
    reserve_fault_error = error_number;
    reserve_fault_skip = skip;
}

namespace {

// One record at `at`: its type and payload, or false when it is cut short, too long
// or fails its check.
struct RecordView {
    uint8_t type;
    const uint8_t* payload;
    size_t size;
};
// The payload length of a frame at `at` that fits in the data, whatever its check.
bool frame_fits(const uint8_t* data, size_t size, size_t at, size_t& length) {
    if (size - at < record_frame) return false;
    length = get_u32(data + at + 1);
    return length <= longest_payload && size - at - record_frame >= length;
}

bool read_record(const uint8_t* data, size_t size, size_t at, RecordView& record) {
    size_t length = 0;
    if (!frame_fits(data, size, at, length)) return false;
    if (journal_crc32(data + at, 5 + length) != get_u32(data + at + 5 + length)) return false;
    record = {data[at], data + at + 5, length};
    return true;
}

// Reads all of `size` bytes at `at`; false when the file ends before them.
bool read_all_at(uint8_t* to, size_t size, size_t at) {
    while (size > 0) {
        const ssize_t n = ::pread(journal.fd, to, size, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        to += n, size -= static_cast<size_t>(n), at += static_cast<size_t>(n);
    }
    return true;
}

// The records are read back by pread(2) a piece at a time and checked as they come,
// so that neither a copy of them nor the mapping's pages of them become the
// process's memory (the file's pages stay the page cache's).
bool records_read_back_whole() {
    constexpr size_t piece = size_t{64} << 10;
    std::vector<uint8_t> buffer(piece);
    for (size_t at = 0; at < journal.written;) {
        uint8_t head[5], check[4];
        if (journal.written - at < record_frame || !read_all_at(head, sizeof head, at)) return false;
        const size_t length = get_u32(head + 1);
        if (length > longest_payload || journal.written - at - record_frame < length) return false;
        uint32_t crc = journal_crc32(head, sizeof head);
        for (size_t done = 0; done < length;) {
            const size_t n = std::min(piece, length - done);
            if (!read_all_at(buffer.data(), n, at + sizeof head + done)) return false;
            crc = journal_crc32(buffer.data(), n, crc);
            done += n;
        }
        if (!read_all_at(check, sizeof check, at + sizeof head + length) || get_u32(check) != crc)
            return false;
        at += record_frame + length;
    }
    return true;
}

// A pass's runs as a journal of version 4 holds them (offset, length, new bytes or
// their pattern) in the history's form, their old bytes taken from the image they
// apply to, and zeros past its end, as the history compares two images of two sizes.
// False for runs that do not fit the record, and for repeated runs that reach past
// the image or together cover more than it (the writer makes neither).
bool runs_with_old_bytes(std::span<const uint8_t> runs, const uint8_t* image, size_t image_size,
                         std::vector<uint8_t>& out) {
    out.clear();
    size_t repeated_bytes = 0;
    for (size_t i = 0; i < runs.size();) {
        if (runs.size() - i < run_header) return false;
        const uint32_t length_field = get_u32(&runs[i + 4]);
        const size_t offset = get_u32(&runs[i]), length = length_field & ~repeated_run;
        const bool repeated = (length_field & repeated_run) != 0;
        const size_t pattern = repeated && runs.size() - i > run_header ? runs[i + run_header] : 0;
        const size_t stored = repeated ? 1 + pattern : length;
        if (runs.size() - i - run_header < stored) return false;
        if (repeated) {
            repeated_bytes += length;
            if ((pattern != 1 && pattern != 2 && pattern != 4 && pattern != 8) || length < pattern ||
                offset > image_size || length > image_size - offset || repeated_bytes > image_size)
                return false;
        }
        uint8_t header[run_header];
        store_u32(header, static_cast<uint32_t>(offset));
        store_u32(header + 4, static_cast<uint32_t>(length));
        out.insert(out.end(), header, header + run_header);
        const size_t held = offset < image_size ? std::min(length, image_size - offset) : 0;
        if (held > 0) out.insert(out.end(), image + offset, image + offset + held);
        out.insert(out.end(), length - held, 0);
        const uint8_t* bytes = &runs[i + run_header + (repeated ? 1 : 0)];
        if (repeated) {
            const size_t at = out.size();
            out.resize(at + length);
            // The pattern once, then what is written so far again, doubling.
            std::memcpy(&out[at], bytes, pattern);
            for (size_t filled = pattern; filled < length;) {
                const size_t n = std::min(filled, length - filled);
                std::memcpy(&out[at + filled], &out[at], n);
                filled += n;
            }
        } else {
            out.insert(out.end(), bytes, bytes + length);
        }
        i += run_header + stored;
    }
    return true;
}

// A replayed pass's runs in the history's form, given back after the replay.
std::vector<uint8_t> replayed_runs;

// Applies one record after the start; false when it does not fit, or sets a value
// that the editor never writes.
bool replay_record(const RecordView& record, char version, HistoryPlace& place, uint8_t& half_block_mode) {
    if (record.type == names_record) {
        if (record.size != names_size) return false;
        get_names(record.payload);
        return true;
    }
    if (record.type == art_record) return get_art(record.payload, record.size, art_holds_fonts(version));
    if (record.type == half_block_record) {
        if (record.size != 1 || record.payload[0] > 2) return false;
        half_block_mode = record.payload[0];
        return true;
    }
    if (record.type != pass_record || record.size < 1 + 2 * place_size) return false;
    const uint8_t event = record.payload[0];
    if (event < static_cast<uint8_t>(HistoryEvent::new_step) ||
        event > static_cast<uint8_t>(HistoryEvent::redo))
        return false;
    HistoryPass pass{static_cast<HistoryEvent>(event),
                     get_place(record.payload + 1),
                     get_place(record.payload + 1 + place_size),
                     {record.payload + 1 + 2 * place_size, record.size - 1 - 2 * place_size}};
    if (!runs_hold_old_bytes(version) && !pass.runs.empty()) {
        if (!runs_with_old_bytes(pass.runs, history_image(), history_image_size(), replayed_runs))
            return false;
        pass.runs = replayed_runs;
    }
    // An undo or a redo carries no runs: the history holds its bytes.
    const bool moves_in_history = pass.event == HistoryEvent::undo || pass.event == HistoryEvent::redo;
    if (!place_is_editors(pass.before) || !place_is_editors(pass.after) ||
        (moves_in_history && !pass.runs.empty()) ||
        !runs_keep_image_editors(pass.runs.data(), pass.runs.size(), history_image(), history_image_size()) ||
        !history_replay(pass))
        return false;
    place = pass.after;
    return true;
}

bool replay_start(const RecordView& record, JournalRecovery& out, HistoryPlace& place, char& version) {
    version = record.type == start_record ? start_version(record.payload, record.size) : char{0};
    if (record.type == start_record && version == 0 && record.size >= sizeof magic &&
        std::memcmp(record.payload, magic, sizeof magic - 1) == 0)
        out.other_version = true;
    const size_t prefix = start_prefix_of(version);
    if (version == 0 || record.size < prefix + document_image::fixed_size) return false;
    const uint8_t* image = record.payload + prefix;
    const size_t image_size = record.size - prefix;
    if (version != '2') {
        const uint8_t* described = record.payload + start_prefix_v2;
        uint64_t hash = 0;
        for (int i = 0; i < 8; ++i) hash |= static_cast<uint64_t>(described[4 + i]) << (8 * i);
        if (get_u32(described) != static_cast<uint32_t>(document_image::fixed_size) ||
            hash != image_hash(version, image, image_size, image_hash_start(version)))
            return false;
    }
    if (!document_image_layout(image, image_size).valid) return false;
    const uint8_t* p = record.payload + sizeof magic;
    uint64_t started = 0;
    for (int i = 0; i < 8; ++i) started |= static_cast<uint64_t>(p[i]) << (8 * i);
    out.started = static_cast<int64_t>(started);
    out.pid = get_u32(p + 8);
    place = get_place(p + 12 + names_size);
    if (!place_is_editors(place) || !image_is_editors(image, image_size)) return false;
    get_names(p + 12);
    set_art_facts(ArtFacts{});
    history_reset();
    history_set_image(image, image_size);
    return true;
}

// The pages (cells, size or header) that differ between two images.
std::vector<int> pages_changed(const std::vector<uint8_t>& from, const uint8_t* to, size_t to_size) {
    std::vector<int> pages;
    for (int p = 0; p < page_count; ++p)
        if (!same_page(p, from.data(), from.size(), to, to_size)) pages.push_back(p);
    return pages;
}

}  // namespace

bool journal_start_time(const uint8_t* data, size_t size, int64_t& started) {
    RecordView record{};
    if (!read_record(data, size, 0, record) || record.type != start_record ||
        start_version(record.payload, record.size) == 0 || record.size < start_prefix_v2)
        return false;
    uint64_t time = 0;
    for (int i = 0; i < 8; ++i) time |= static_cast<uint64_t>(record.payload[sizeof magic + i]) << (8 * i);
    started = static_cast<int64_t>(time);
    return true;
}

JournalRecovery journal_replay(const uint8_t* data, size_t size) {
    // The replay sets the history's image without handing on runs.
    journal.saved.note_replaced();
    JournalRecovery out;
    RecordView record{};
    HistoryPlace place;
    size_t at = 0;
    // No record starts with a 0 byte: zeros to the end of the file are the room
    // reserved ahead of the records, not a record that was dropped.
    size_t stored = size;
    while (stored > 0 && data[stored - 1] == 0) --stored;
    if (!read_record(data, size, 0, record)) {
        out.records_dropped = stored > 0 ? 1 : 0;
        return out;
    }
    char version = 0;
    if (!replay_start(record, out, place, version)) {
        out.records_dropped = 1;
        out.refused = true;
        return out;
    }
    out.start_image.assign(history_image(), history_image() + history_image_size());
    out.usable = true;
    out.records_used = 1;
    at = record_frame + record.size;
    uint8_t half_block_mode = 0;
    while (at < size && read_record(data, size, at, record)) {
        if (!replay_record(record, version, place, half_block_mode)) {
            out.refused = true;
            break;
        }
        ++out.records_used;
        at += record_frame + record.size;
    }
    out.records.assign(data, data + at);
    std::vector<uint8_t>().swap(replayed_runs);
    // What follows the tear: the torn record, and every record that can still be
    // framed after it. A frame that starts with a 0 byte is the rest of a record
    // whose store was cut short (its first bytes may not have been stored), or the
    // reserved room: the count ends there.
    for (size_t length = 0; at < stored; at += record_frame + length) {
        ++out.records_dropped;
        if (data[at] == 0 || !frame_fits(data, size, at, length)) break;
    }
    out.pages_changed = pages_changed(out.start_image, history_image(), history_image_size());
    document_select_page(place.page);
    console_set_bright_backgrounds(editor.bright_backgrounds != 0);
    // The place is in the units of the mode last journalled; the mode takes them.
    editor.half_block_mode = editor.seen_half_block_mode = half_block_mode;
    history_show_image();
    set_half_block_geometry(half_block_mode);
    editor.cursor_x = std::clamp<PlotUnit>(place.x, 0, editor.plot_columns - 1);
    editor.cursor_y = std::clamp<PlotUnit>(place.y, 0, editor.plot_rows - 1);
    return out;
}
