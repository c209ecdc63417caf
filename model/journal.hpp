// The crash journal: every pass that changes the history is appended to a file of
// this session, so that a killed terminal or a killed process loses nothing. It
// starts with the whole document, the page names and layouts, then one record per
// pass, each after a record of what changed before it: the names and layouts, what
// the pages keep of their art files (SAUCE record, cut-art guard, bright
// backgrounds, the font a file brought), or the half-block mode whose units the
// cursor is in; recovery replays the records through the history. Each record is
//   type (1 byte), payload length (4 bytes, little-endian), payload, CRC-32 (4 bytes)
// of the type, the length and the payload. No record type is 0. A reader takes every
// whole record before the first that is cut short or fails its check. The file is
// mapped and reserved ahead in pieces, so it ends in zeros: the journal's clean end.
// A key's small records are stored through the mapping; large ones (the start, a
// fill of a tall canvas) are written into the reserved room by pwrite(2), so that
// their pages never become the process's memory.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Where journals live: $XDG_STATE_HOME/morvex, else ~/.local/state/morvex.
std::string journal_directory();

// Opens the journals' directory for the calls that take one (openat), or -1 with
// why in `error`. Only a directory of the user's own, closed to everyone else, is
// taken: anyone who can write there could leave a journal to be recovered.
int journal_open_directory(std::string* error = nullptr);

// Starts this session's journal with the document as it is now; the history's
// passes are appended from here on. Does nothing (and says so in `error`) when the
// directory cannot be made or the file cannot be written.
bool journal_open(std::string* error = nullptr);
// Starts it with the records of a recovered journal, so that a second crash still
// has the history of the first. `files_image` is the document as the page files
// hold it (the journal's start), against which a save is judged: only the hashes of
// its pages are kept.
bool journal_open_with(const std::vector<uint8_t>& records, const std::vector<uint8_t>& files_image,
                       std::string* error = nullptr);
// Puts what was appended on the disk (at idle and on save).
void journal_sync();
// After each main-loop pass: a save puts the journal on the disk, and when no page
// then differs from its file, the journal goes.
void journal_end_pass();
// The journal is closed and removed (a reset, a save that left nothing unsaved).
void journal_close_and_remove();
// A confirmed quit: the journal goes when every page is as its file holds it;
// otherwise it is kept as "kept-<name>" beside the others, for morvex --recover.
struct JournalKept {
    std::string path;        // empty when nothing was kept
    std::vector<int> pages;  // the pages that differ from their files
    bool whole = true;       // false: the journal had stopped, it holds them as far as it got
};
JournalKept journal_close_at_quit();

// What the user has not been told yet: why the journal stopped (once a session: a
// full disk, a directory that cannot be written), or where it was rebuilt after
// another program cut its file short.
struct JournalNotice {
    enum class Kind { none, stopped, rebuilt };
    Kind kind = Kind::none;
    std::string text;  // why it stopped, or the rebuilt journal's path
};
JournalNotice journal_take_notice();
// Tests and resets: nothing has been told in this session yet.
void journal_forget_notices();
// Whether page 0..3 differs from its file, as far as the journal knows (false without
// a journal).
bool journal_page_unsaved(int page);
// This session's journal file, empty when there is none.
const std::string& journal_path();
// Bytes appended since the journal was opened (benchmarks).
size_t journal_bytes_written();
// Whether records are stored into the mapped file (false: they go by write(2)).
bool journal_mapped();
// Tests: the room reserved at a time (0: the usual megabyte), and a fault for the
// next reservation after `skip` that succeed, as if fallocate(2) failed with
// `error_number` (0 takes a queued fault back).
void journal_set_reserve_piece(size_t bytes);
void journal_inject_reserve_fault(int error_number, int skip = 0);

// What a journal held: the whole records, what was dropped, and the document.
struct JournalRecovery {
    std::vector<uint8_t> records;  // the whole records, from the start
    int records_used = 0;
    int records_dropped = 0;     // the torn record and any after it
    bool usable = false;         // a start record was found
    bool other_version = false;  // the start is a journal of another version, never read
    // A whole record, its check good, held what the editor never writes (a width of
    // 255, a second start): the replay stopped before it.
    bool refused = false;
    uint32_t pid = 0;
    int64_t started = 0;  // seconds since 1970
    std::vector<int> pages_changed;
    std::vector<uint8_t> start_image;  // the document as the journal began
};
// Reads a journal and replays it into the history, the page names and layouts and
// the pages' art facts; the document is shown from the history's image only when it
// is usable.
JournalRecovery journal_replay(const uint8_t* data, size_t size);

// The time (seconds since 1970) in a journal's start record; false when its first
// record is not a whole start.
bool journal_start_time(const uint8_t* data, size_t size, int64_t& started);

// CRC-32 (the zlib polynomial) of a record, continuing from `crc` for one in pieces.
uint32_t journal_crc32(const uint8_t* data, size_t size, uint32_t crc = 0);
// The same by tables alone, which the folding falls back to, and whether this
// processor folds (tests).
uint32_t journal_crc32_by_tables(const uint8_t* data, size_t size, uint32_t crc = 0);
bool journal_crc32_folds();
