// Feeds any bytes to the journal reader as a journal found at start-up. Whatever the
// bytes, the replay takes only whole records that fit the history; the history it
// leaves must then undo and redo every step without fault.
#include <cstdint>
#include <cstring>

#include "console/scripted_console.hpp"
#include "core/history.hpp"
#include "core/reset.hpp"
#include "core/journal.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    reset_program_state();
    install_scripted_console();
    const JournalRecovery got = journal_replay(data, size);
    if (got.records.size() > size) __builtin_trap();
    if (!got.usable) return 0;
    if (std::memcmp(got.records.data(), data, got.records.size()) != 0) __builtin_trap();
    const int done = history_undo_count(), undone = history_redo_count();
    while (history_undo()) {
    }
    while (history_redo()) {
    }
    if (history_undo_count() != done + undone || history_redo_count() != 0) __builtin_trap();
    return 0;
}
