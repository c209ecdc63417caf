// What the history and the journal cost: the snapshot and diff of every main-loop
// pass (with and without a change), a drawing trail's passes, undo and redo of a
// whole-page step, a million single-cell steps against the memory budget, and the
// journal's bytes per step; on the tallest canvas, a plot, and a fill of the page
// with its step.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/reset.hpp"
#include "app/screen_commands.hpp"
#include "console/scripted_console.hpp"
#include "model/document.hpp"
#include "model/history.hpp"
#include "model/journal.hpp"
#include "model/settings.hpp"
#include "model/state.hpp"

namespace {

void fresh_history() {
    reset_program_state();
    install_scripted_console();
    history_start();
}

// One single-cell change, different at every call.
void change_one_cell(uint64_t k) {
    document_put_cell(
        static_cast<int>(k % max_page_cells),
        Cell{static_cast<uint8_t>('a' + k / max_page_cells % 26), static_cast<uint8_t>(k % 127 + 1)});
}

// A key that changes nothing: a cursor key (nothing written, nothing compared) and a
// command that changed nothing (the whole document compared in place).
void BM_PassWithoutChange(benchmark::State& state) {
    fresh_history();
    const PassKind kind = state.range(0) ? PassKind::command : PassKind::move;
    for (auto _ : state) {
        history_begin_pass();
        history_end_pass(kind);
    }
}
BENCHMARK(BM_PassWithoutChange)->ArgName("whole")->Arg(0)->Arg(1);

// A plot: the pass finds one cell changed and keeps it as a step. A key that runs no
// command has only the cells it wrote compared; a command's pass compares the whole
// document.
void BM_PassWithOnePlot(benchmark::State& state) {
    fresh_history();
    const PassKind kind = state.range(0) ? PassKind::command : PassKind::move;
    uint64_t k = 0;
    for (auto _ : state) {
        history_begin_pass();
        change_one_cell(k++);
        history_end_pass(kind);
    }
}
BENCHMARK(BM_PassWithOnePlot)->ArgName("whole")->Arg(0)->Arg(1);

// A drawing trail: each pass writes the next cell and joins the step the trail began,
// which spans `cells` cells by the trail's end (then a command ends the step). Only
// the cells a pass wrote are compared again, so a pass costs about the same however
// long the trail has grown; what still grows with it is the copy of the step's runs.
void BM_TrailPass(benchmark::State& state) {
    fresh_history();
    const auto cells = static_cast<uint64_t>(state.range(0));
    uint64_t k = 0;
    for (auto _ : state) {
        const auto at = static_cast<int>(k % cells);
        if (at == 0) {
            history_begin_pass();
            history_end_pass(PassKind::command);
        }
        history_begin_pass();
        document_put_cell(at, Cell{static_cast<uint8_t>('a' + k / cells % 26), 0x1E});
        history_end_pass(PassKind::trail);
        ++k;
    }
}
BENCHMARK(BM_TrailPass)->ArgName("cells")->Arg(80)->Arg(2000);

// Undo then redo of a step that changed every cell of the page and its line codes.
void BM_UndoRedoWholePage(benchmark::State& state) {
    fresh_history();
    history_begin_pass();
    for (int i = 0; i < max_page_cells; ++i) document_put_cell(i, Cell{0xC5, 0x4E});
    history_end_pass(PassKind::command);
    for (auto _ : state) {
        history_undo();
        history_redo();
    }
    state.counters["per_undo_or_redo_us"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 2,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_UndoRedoWholePage)->Unit(benchmark::kMicrosecond);

// A million single-cell steps under the default budget: all of them must stay.
void BM_MillionSingleCellSteps(benchmark::State& state) {
    constexpr uint64_t steps = 1000000;
    for (auto _ : state) {
        fresh_history();
        for (uint64_t k = 0; k < steps; ++k) {
            history_begin_pass();
            change_one_cell(k);
            history_end_pass(PassKind::command);
        }
        state.counters["steps_kept"] = history_undo_count();
        state.counters["history_MB"] = static_cast<double>(history_memory_used()) / (1 << 20);
        state.counters["budget_MB"] = static_cast<double>(settings().undo_budget_mb);
    }
}
BENCHMARK(BM_MillionSingleCellSteps)->Unit(benchmark::kMillisecond)->Iterations(1);

// Journal bytes per single-cell step, written to a private state directory.
void BM_JournalPerStep(benchmark::State& state) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("morvex-bench-" + std::to_string(getpid()));
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    fresh_history();
    journal_open();
    const size_t start = journal_bytes_written();
    uint64_t k = 0;
    for (auto _ : state) {
        history_begin_pass();
        change_one_cell(k++);
        history_end_pass(PassKind::command);
    }
    state.counters["bytes_per_step"] =
        static_cast<double>(journal_bytes_written() - start) / static_cast<double>(k);
    journal_close_and_remove();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_JournalPerStep);

}  // namespace

// The tallest canvas: a plot's pass costs what it changed, a fill of the whole page
// (a command, compared whole) what the page holds; with `journal`, the pass is also
// recorded in a journal, as the editor does.
void BM_TallCanvas(benchmark::State& state) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("morvex-bench-tall-" + std::to_string(getpid()));
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    fresh_history();
    document_set_page_size(0, 80, canvas_max_rows);
    history_start();
    const bool journal = state.range(1) != 0;
    if (journal) journal_open();
    const bool fill = state.range(0) != 0;
    uint64_t k = 0;
    for (auto _ : state) {
        history_begin_pass();
        if (fill) {
            editor.symbol = static_cast<uint8_t>('a' + k++ % 26);
            fill_page();
        } else {
            change_one_cell(k++);
        }
        history_end_pass(fill ? PassKind::command : PassKind::space);
        // The status line asks after every pass whether the page differs from its file.
        if (journal) benchmark::DoNotOptimize(journal_page_unsaved(0));
    }
    if (journal) journal_close_and_remove();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_TallCanvas)
    ->ArgNames({"fill", "journal"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The first fill of a session, on a tall canvas of art: the history's arena and the
// Restore page grow to the canvas, and the Restore page takes the art, which no
// repetition shortens. Each fill starts from a session just loaded (not timed).
void BM_FirstFillOfTallArt(benchmark::State& state) {
    const std::string dir =
        std::filesystem::temp_directory_path() / ("morvex-bench-first-" + std::to_string(getpid()));
    setenv("XDG_STATE_HOME", dir.c_str(), 1);
    const bool journal = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        fresh_history();
        document_set_page_size(0, 80, canvas_max_rows);
        for (int i = 0; i < 80 * canvas_max_rows; ++i)
            document_put_cell(
                i, Cell{static_cast<uint8_t>(33 + i * 7 % 94), static_cast<uint8_t>(1 + i * 13 % 127)});
        history_start();
        if (journal) journal_open();
        editor.symbol = 'x';
        state.ResumeTiming();
        history_begin_pass();
        fill_page();
        history_end_pass(PassKind::command);
        if (journal) benchmark::DoNotOptimize(journal_page_unsaved(0));
        state.PauseTiming();
        if (journal) journal_close_and_remove();
        state.ResumeTiming();
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FirstFillOfTallArt)
    ->ArgName("journal")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(30)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
