// Feeds any bytes to the journal reader as a journal found at start-up, with the
// check of every record that fits made good first: a mutation would otherwise
// almost always fail the check, and never reach the values inside. Whatever the
// bytes, the replay takes only whole records that fit the history; the history it
// leaves must then undo and redo every step without fault, recorded in a journal
// carried on from the recovered one, which must judge the pages unsaved exactly
// where a whole comparison with its start finds them changed. The document it leaves is
// then used as a recovered one is: drawn on, shown in the information panel, saved
// and undone, in a private directory, so that a value that no command expects is
// found here and not by the user.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/main_loop.hpp"
#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/page.hpp"
#include "model/state.hpp"

namespace {

// The directory the saves go into, made once and emptied before every input.
const std::filesystem::path& save_directory() {
    static const std::filesystem::path made = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "morvex-journal-fuzz-XXXXXX";
        if (!mkdtemp(pattern.data())) __builtin_trap();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(save_directory(), ignored);
        });
        return std::filesystem::path(pattern);
    }();
    return made;
}

// A recovered session's first keys: plots, a draw-flag trail and a flood fill, half
// blocks, a page fill, the information panel, saves, a width switch and a restore,
// and every step undone again.
void use_the_document(ScriptedConsole& console) {
    for (Page& page : document_pages()) page.file_name = "PAGE.SCN";
    console.keys(
        "Space Right Space F6 Down Down F6 b J b i Escape w p 1 t ~ Escape Space Down Space * i Escape w m "
        "Space u w");
    try {
        while (main_loop_pass()) {
        }
    } catch (const ScriptEnded&) {
    }
    while (history_undo()) {
    }
}

// A private directory for the journal that carries the recovered session on, made
// once.
void use_private_journal_directory() {
    static const bool made = [] {
        std::string pattern = std::filesystem::temp_directory_path() / "morvex-journal-fuzz-state-XXXXXX";
        if (!mkdtemp(pattern.data())) __builtin_trap();
        static const std::string state = pattern;
        setenv("XDG_STATE_HOME", state.c_str(), 1);
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(state, ignored);
        });
        return true;
    }();
    (void)made;
}

// Whether page `p` (its size, header and cells) is the same in two images.
bool same_page(int p, const uint8_t* a, size_t a_size, const uint8_t* b, size_t b_size) {
    namespace at = document_image;
    const ImageLayout la = document_image_layout(a, a_size), lb = document_image_layout(b, b_size);
    const auto same_at = [&](size_t offset, size_t n) { return std::memcmp(a + offset, b + offset, n) == 0; };
    return la.valid && lb.valid && la.page_bytes[p] == lb.page_bytes[p] &&
           std::memcmp(a + la.pages[p], b + lb.pages[p], la.page_bytes[p]) == 0 &&
           same_at(at::page_sizes + 4 * p, 4) && same_at(at::header_bytes + p * header_size, header_size) &&
           same_at(at::header_lengths + 2 * p, 2) && same_at(at::security_flags + p, 1);
}

// The journal's unsaved pages are those that differ from its start, as a whole
// comparison finds them.
void check_unsaved_pages(const std::vector<uint8_t>& start) {
    for (int p = 0; p < page_count; ++p)
        if (journal_page_unsaved(p) ==
            same_page(p, start.data(), start.size(), history_image(), history_image_size()))
            __builtin_trap();
}

// The bytes with the check of each record that fits rewritten to match it.
std::vector<uint8_t> with_good_checks(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    for (size_t at = 0; size - at >= 9;) {
        const size_t length = bytes[at + 1] | bytes[at + 2] << 8 | bytes[at + 3] << 16 |
                              static_cast<size_t>(bytes[at + 4]) << 24;
        if (length > size - at - 9) break;
        const uint32_t crc = journal_crc32(&bytes[at], 5 + length);
        for (int i = 0; i < 4; ++i) bytes[at + 5 + length + i] = static_cast<uint8_t>(crc >> (8 * i));
        at += 9 + length;
    }
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* input, size_t size) {
    reset_program_state();
    ScriptedConsole& console = install_scripted_console();
    const std::vector<uint8_t> bytes = with_good_checks(input, size);
    const uint8_t* data = bytes.data();
    const JournalRecovery got = journal_replay(data, size);
    if (got.records.size() > size) __builtin_trap();
    if (!got.usable) return 0;
    if (std::memcmp(got.records.data(), data, got.records.size()) != 0) __builtin_trap();
    // Carried on as this session's journal, which then records the undos and redos
    // and judges the pages against its start.
    use_private_journal_directory();
    const bool carried = journal_open_with(got.records, got.start_image);
    if (carried) check_unsaved_pages(got.start_image);
    const int done = history_undo_count(), undone = history_redo_count();
    while (history_undo()) {
    }
    while (history_redo()) {
    }
    if (history_undo_count() != done + undone || history_redo_count() != 0) __builtin_trap();
    if (carried) check_unsaved_pages(got.start_image);
    journal_close_and_remove();
    const PageSize page = document_page_size(editor.current_page);
    if (editor.screen_width != (page.canvas ? page.width : columns_of_mode(editor.text_mode)))
        __builtin_trap();

    std::error_code ignored;
    const std::filesystem::path here = std::filesystem::current_path(ignored);
    std::filesystem::remove_all(save_directory(), ignored);
    std::filesystem::create_directories(save_directory(), ignored);
    std::filesystem::current_path(save_directory(), ignored);
    use_the_document(console);
    std::filesystem::current_path(here, ignored);
    return 0;
}
