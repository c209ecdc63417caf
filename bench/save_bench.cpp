// Saving a busy page in every screen layout and every area form, through the same
// calls as the editor's keys, into a temporary directory: the safe save (new file,
// fsync, rename) with the saving window drawn. Each layout should take well under
// 3 ms, most of it the fsync. The "bytes" counter is the size of the file written.
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "draw/area_files.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/state.hpp"

namespace {

// A private directory that is the current one for the benchmark's lifetime, under
// $TMPDIR (TMPDIR=/dev/shm shows the cost without the disk's sync).
struct BenchDirectory {
    BenchDirectory() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/morvex-save-bench-XXXXXX";
        if (!mkdtemp(pattern.data())) std::abort();
        path = pattern;
        previous = std::filesystem::current_path();
        std::filesystem::current_path(path);
    }
    ~BenchDirectory() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
    std::filesystem::path path, previous;
};

// Every character code and attribute, changing every few cells: the ANSI layout then
// writes a colour sequence at most cells, its worst case.
void draw_busy_page() {
    for (int i = 0; i < max_page_cells; ++i)
        document_put_cell(i, Cell{static_cast<uint8_t>(i * 31 + 7), static_cast<uint8_t>(i / 3 * 37)});
}

void prepare(const char* name) {
    reset_program_state();
    install_scripted_console();
    draw_busy_page();
    page_record(0).file_name = name;
    editor.aux_file_name = name;
}

long file_size(const char* name) {
    struct stat st;
    return stat(name, &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void save_screen(benchmark::State& state, FileFormat format, const char* name) {
    BenchDirectory directory;
    prepare(name);
    page_record(0).file_format = format;
    for (auto _ : state) save_page();
    state.counters["bytes"] = static_cast<double>(file_size(name));
}

void save_area(benchmark::State& state, int form, const char* name) {
    BenchDirectory directory;
    prepare(name);
    area_operation.area_format = form;
    for (auto _ : state) write_area_file(0, 0, 79, 24);
    state.counters["bytes"] = static_cast<double>(file_size(name));
}

void BM_SaveNormal(benchmark::State& state) { save_screen(state, format_normal, "PAGE.SCN"); }
void BM_SaveCharacter(benchmark::State& state) { save_screen(state, format_character, "PAGE.TXT"); }
void BM_SaveAnsi(benchmark::State& state) { save_screen(state, format_ansi, "PAGE.ANS"); }
void BM_SaveCompressed(benchmark::State& state) { save_screen(state, format_compressed, "PAGE.CMP"); }
void BM_SaveAreaStandard(benchmark::State& state) { save_area(state, '1', "AREA.BIT"); }
void BM_SaveAreaCharacter(benchmark::State& state) { save_area(state, '2', "AREA.TXT"); }
void BM_SaveAreaAnsi(benchmark::State& state) { save_area(state, '3', "AREA.ANS"); }

}  // namespace

BENCHMARK(BM_SaveNormal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveCompressed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAreaStandard)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAreaCharacter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveAreaAnsi)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
