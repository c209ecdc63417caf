// Export of one busy page in each format, and PNG export against the ansilove command
// drawing the same page from a binary-text file: the "ratio" counter of
// BM_PngAgainstAnsiloveCommand is MORVEX's time over the command's, measured in the
// same run (the command's time includes starting the process and reading the file).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "files/export.hpp"
#include "files/export_png.hpp"

namespace {

// Every character and attribute, changing every few cells: the worst case for the
// colour escapes and for XBin's runs.
std::vector<Cell> busy_page() {
    std::vector<Cell> cells(2000);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = Cell{static_cast<uint8_t>(i * 31 + 7), static_cast<uint8_t>(i / 5 * 37)};
    return cells;
}

ExportPage page_of(const std::vector<Cell>& cells) {
    ExportPage page;
    page.cells = cells.data();
    page.bright_backgrounds = true;
    page.metadata.title = "Benchmark";
    page.metadata.date = "19930305";
    return page;
}

void BM_Export(benchmark::State& state, ExportFormat format) {
    export_install_png_writer(export_png);
    const std::vector<Cell> cells = busy_page();
    const ExportPage page = page_of(cells);
    std::string bytes, error;
    for (auto _ : state) {
        export_page(page, format, PngOptions{}, bytes, error);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK_CAPTURE(BM_Export, utf8, ExportFormat::utf8);
BENCHMARK_CAPTURE(BM_Export, ansi_art, ExportFormat::ansi_art);
BENCHMARK_CAPTURE(BM_Export, xbin, ExportFormat::xbin);
BENCHMARK_CAPTURE(BM_Export, binary, ExportFormat::binary);
BENCHMARK_CAPTURE(BM_Export, png, ExportFormat::png);

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Both write a PNG file from the same page; MORVEX through its safe save.
void BM_PngAgainstAnsiloveCommand(benchmark::State& state) {
    if (std::system("command -v ansilove >/dev/null 2>&1") != 0) {
        state.SkipWithError("ansilove is not installed");
        return;
    }
    const std::vector<Cell> cells = busy_page();
    const ExportPage page = page_of(cells);
    char dir[] = "/tmp/morvex-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        state.SkipWithError("no temporary directory");
        return;
    }
    const std::string base = dir;
    std::ofstream(base + "/page.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(cells.data()), 4000);
    const std::string command =
        "ansilove -q -t bin -c 80 -i -o " + base + "/ansilove.png " + base + "/page.bin";
    const std::string ours = base + "/morvex.png";
    double morvex_seconds = 0, ansilove_seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        std::string png, error;
        export_png(page, PngOptions{}, png, error);
        export_write_file(ours.c_str(), png, nullptr);
        morvex_seconds += seconds_since(start);
        start = std::chrono::steady_clock::now();
        if (std::system(command.c_str()) != 0) state.SkipWithError("ansilove failed");
        ansilove_seconds += seconds_since(start);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["morvex_ms"] = 1000 * morvex_seconds / n;
    state.counters["ansilove_ms"] = 1000 * ansilove_seconds / n;
    state.counters["ratio"] = morvex_seconds / ansilove_seconds;
    std::remove(ours.c_str());
    std::remove((base + "/ansilove.png").c_str());
    std::remove((base + "/page.bin").c_str());
    rmdir(dir);
}
BENCHMARK(BM_PngAgainstAnsiloveCommand)->Unit(benchmark::kMillisecond)->Iterations(50);

}  // namespace

BENCHMARK_MAIN();
