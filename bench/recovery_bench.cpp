// Recovery of a killed session that drew a trail of 100,000 keys: the replay of its
// journal up to the question (read and replayed once), and the whole recovery with Y,
// which takes the replay's result and carries the journal on. Both should stay well
// under 50 ms, and grow with the records, not with the records times the document.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/recovery.hpp"
#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/state.hpp"

namespace {

constexpr int trail_keys = 100000;

std::filesystem::path state_dir() {
    return std::filesystem::temp_directory_path() / ("morvex-recovery-bench-" + std::to_string(getpid()));
}

// The journal of a session that drew with the trail: each key moves right (a row
// down at the end of one) and plots the cell it reaches, in a colour that changes
// every row, so that the trail goes over the page again and again.
std::vector<uint8_t> trail_journal() {
    setenv("XDG_STATE_HOME", state_dir().c_str(), 1);
    reset_program_state();
    install_scripted_console();
    history_start();
    journal_open();
    for (int k = 0; k < trail_keys; ++k) {
        history_begin_pass();
        const int cell = k % 2000;
        editor.cursor_x = static_cast<int16_t>(cell % 80);
        editor.cursor_y = static_cast<int16_t>(cell / 80);
        document_put_cell(cell, Cell{0xB0, static_cast<uint8_t>(0x4B + k / 80 % 4)});
        history_end_pass(PassKind::trail);
    }
    journal_sync();
    std::ifstream in(journal_path(), std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    journal_close_and_remove();
    return bytes;
}

void BM_ReplayTrailJournal(benchmark::State& state) {
    const std::vector<uint8_t> bytes = trail_journal();
    for (auto _ : state) {
        const JournalRecovery found = journal_replay(bytes.data(), bytes.size());
        if (found.pages_changed.empty()) state.SkipWithError("nothing recovered");
    }
    state.counters["journal_MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["steps"] = history_undo_count();
}
BENCHMARK(BM_ReplayTrailJournal)->Unit(benchmark::kMillisecond);

// The journal is left as a session that is gone would leave it; Y recovers it.
void BM_RecoverTrailJournal(benchmark::State& state) {
    const std::vector<uint8_t> bytes = trail_journal();
    const std::filesystem::path dir = state_dir() / "morvex";
    for (auto _ : state) {
        state.PauseTiming();
        reset_program_state();
        ScriptedConsole& console = install_scripted_console();
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "session-20261231-010000-99999999.journal", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        console.keys("y");
        state.ResumeTiming();
        if (!recovery_offer_journals()) state.SkipWithError("not recovered");
        state.PauseTiming();
        journal_close_and_remove();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(state_dir());
}
BENCHMARK(BM_RecoverTrailJournal)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
