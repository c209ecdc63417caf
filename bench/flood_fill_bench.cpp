// flood_fill on its worst pages: an empty page in half-block mode 1 (80 x 50 positions)
// and a one-position-wide serpentine in mode 2 (160 x 25). A fill has to finish well
// inside one frame (16 ms). The "plots" counter is the number of positions plotted.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "app/reset.hpp"
#include "console/display.hpp"
#include "draw/shapes.hpp"
#include "model/document.hpp"
#include "model/state.hpp"

namespace {

void bench_cell(int x, int y, Cell cell) { document_put_cell(editor.screen_width * y + x, cell); }

void enter_half_block_mode(int mode) {
    reset_program_state();
    editor.half_block_mode = static_cast<uint8_t>(mode);
    editor.seen_half_block_mode = editor.half_block_mode;
    if (mode == 1) editor.plot_rows = 50;
    if (mode == 2) editor.plot_columns = 160;
    editor.colour = 0x0E;
}

// Horizontal corridors on every cell row; the wall rows between them (all full blocks)
// are open at alternating ends through one half cell.
void build_row_serpentine() {
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) bench_cell(x, y, Cell{0x20, 0x00});
    for (int y = 1; y < 25; y += 2) {
        for (int x = 0; x < 80; ++x) bench_cell(x, y, Cell{0xDB, 0x07});
        if (y / 2 % 2 == 0)
            bench_cell(79, y, Cell{0xDD, 0x07});  // right half open
        else
            bench_cell(0, y, Cell{0xDE, 0x07});  // left half open
    }
}

// Vertical corridors on every even plot column; each wall column is the right half of a
// cell, open at the top and the bottom in turn.
void build_column_serpentine() {
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) bench_cell(x, y, Cell{0xDE, 0x07});  // left path, right wall
    for (int x = 0; x < 79; ++x) bench_cell(x, x % 2 == 0 ? 24 : 0, Cell{0x20, 0x00});
}

void run_fill(benchmark::State& state, int16_t x, int16_t y) {
    std::vector<Cell> page(editor.page_cells, editor.page_cells + 2000);
    int plots = 0;
    for (auto _ : state) {
        state.PauseTiming();
        document_put_page(reinterpret_cast<const uint8_t*>(page.data()), static_cast<int>(page.size() * sizeof(Cell)));
        state.ResumeTiming();
        flood_fill(x, y);
        plots = flood_fill_plots();
    }
    state.counters["plots"] = plots;
}

void BM_EmptyPageHalfBlockRows(benchmark::State& state) {
    enter_half_block_mode(1);
    run_fill(state, static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)));
}
BENCHMARK(BM_EmptyPageHalfBlockRows)
    ->Args({0, 0})
    ->Args({40, 25})
    ->Args({79, 49})
    ->Unit(benchmark::kMicrosecond);

// Started at an end the fill crawls one position per pass; started in the middle it
// has two fronts far apart, so every pass scans a box as wide as the page.
void BM_RowSerpentineHalfBlockColumns(benchmark::State& state) {
    enter_half_block_mode(2);
    build_row_serpentine();
    run_fill(state, static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)));
}
BENCHMARK(BM_RowSerpentineHalfBlockColumns)
    ->Args({0, 0})
    ->Args({80, 12})
    ->Args({0, 12})
    ->Unit(benchmark::kMicrosecond);

void BM_ColumnSerpentineHalfBlockColumns(benchmark::State& state) {
    enter_half_block_mode(2);
    build_column_serpentine();
    run_fill(state, static_cast<int16_t>(state.range(0)), static_cast<int16_t>(state.range(1)));
}
BENCHMARK(BM_ColumnSerpentineHalfBlockColumns)->Args({0, 0})->Args({80, 12})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
