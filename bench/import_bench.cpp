// Importing a 1 MB ANSI art file: Guess's decision on the whole file and the ANSI
// driver playing it into the image, in CP437 and in UTF-8. An import should take
// well under 50 ms. The file is busy: a colour change every few cells, cursor moves,
// line ends, and rows far past the four pages the image keeps. Then 16 MiB files
// (the most MORVEX reads) of one sequence that moves or clears, repeated after a
// screen of art: each should import in about the time of any other 16 MiB. And the
// read of a whole 16 MB file, on its own.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"

namespace {

std::vector<uint8_t> busy_ansi(size_t size, bool utf8) {
    std::string art;
    const char* block = utf8 ? "\xe2\x96\x88" : "\xdb";
    for (int n = 0; art.size() < size; ++n) {
        art += "\x1b[" + std::to_string(30 + n % 8) + ";" + std::to_string(40 + n / 8 % 8) + "m";
        art += n % 3 ? block : "A";
        art += "xy";
        if (n % 23 == 0) art += "\x1b[3C";
        if (n % 29 == 0) art += "\r\n";
    }
    return {art.begin(), art.end()};
}

void import(benchmark::State& state, bool utf8) {
    const std::vector<uint8_t> bytes = busy_ansi(1 << 20, utf8);
    static ArtImage image;
    for (auto _ : state) {
        const FileFormat format = guess_layout(bytes, 80);
        SauceInfo sauce;
        std::string error;
        benchmark::DoNotOptimize(read_art(*find_layout(format), bytes, 80, image, sauce, error));
        benchmark::DoNotOptimize(image.cells.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

void BM_ImportAnsiArt1MB(benchmark::State& state) { import(state, false); }
void BM_ImportUtf8Ansi1MB(benchmark::State& state) { import(state, true); }

// The whole load of the page from the file, as 'l' does it, notice about the rows
// left out included.
void BM_LoadPageAnsiArt1MB(benchmark::State& state) {
    const std::vector<uint8_t> bytes = busy_ansi(1 << 20, false);
    const std::string name = "/tmp/morvex-import-bench.ans";
    FILE* out = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    reset_program_state();
    ScriptedConsole& console = install_scripted_console();
    for (auto _ : state) {
        console.keys("Space");
        page_record(0).file_name = name;
        page_record(0).file_format = format_ansi_art;
        load_page();
    }
    std::remove(name.c_str());
}

// A screen of art, then `unit` over and over up to 16 MiB.
std::vector<uint8_t> repeated(const std::string& unit) {
    std::string art;
    for (int row = 0; row < 25; ++row)
        art += "\x1b[1;3" + std::to_string(row % 8) + "m" + std::string(80, '#');
    while (art.size() + unit.size() <= art_file_max_size) art += unit;
    return {art.begin(), art.end()};
}

void BM_Import16MiBOf(benchmark::State& state, const std::string& unit, bool utf8) {
    const std::vector<uint8_t> bytes = repeated(unit);
    static ArtImage image;
    for (auto _ : state) {
        SauceInfo sauce;
        std::string error;
        benchmark::DoNotOptimize(read_art(*find_layout(utf8 ? format_utf8_ansi : format_ansi_art), bytes, 80,
                                          image, sauce, error));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

// Reading a whole file of the largest size an art file may have, as a load and
// --export read it: the bytes per second are the file layer's alone.
void BM_ReadWholeFile16MB(benchmark::State& state) {
    const std::vector<uint8_t> bytes = busy_ansi(art_file_max_size, false);
    const std::string name = "/tmp/morvex-read-bench-" + std::to_string(getpid()) + ".ans";
    FILE* out = std::fopen(name.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
    std::vector<uint8_t> read;
    for (auto _ : state) {
        if (file_read_bytes(name.c_str(), art_file_max_size, read) != 0) state.SkipWithError("read failed");
        benchmark::DoNotOptimize(read.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    std::remove(name.c_str());
}

// 16 MiB of the longest runs of Avatar (^Y) and iCE Draw: far more cells than the
// image keeps, which should cost no more than reading the bytes.
void BM_Import16MiBOfRuns(benchmark::State& state, FileFormat format) {
    std::string art;
    if (format == format_idf)
        art = std::string(
            "\x04"
            "1.4\0\0\0\0\x4f\0\x18\0",
            12);
    const std::string run = format == format_idf ? std::string("\x01\0\xff\0A\x1e", 6)
                                                 : "\x19"
                                                   "A\xff";
    while (art.size() + run.size() + 4144 <= art_file_max_size) art += run;
    if (format == format_idf) art += std::string(4144, '\0');
    const std::vector<uint8_t> bytes(art.begin(), art.end());
    static ArtImage image;
    for (auto _ : state) {
        SauceInfo sauce;
        std::string error;
        benchmark::DoNotOptimize(read_art(*find_layout(format), bytes, 80, image, sauce, error));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK_CAPTURE(BM_Import16MiBOfRuns, avatar, format_avatar)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOfRuns, ice_draw, format_idf)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, clear_2J, "\x1b[2J", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, cell_and_2J, "X\x1b[2J", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, erase_below_J, "\x1b[J", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, erase_line_K, "\x1b[K", true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, home_H, "\x1b[H", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, down_99B, "\x1b[99B", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, insert_line_L, "\x1b[L", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, delete_line_M, "\x1b[M", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, scroll_up_S, "\x1b[S", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, cell_and_scroll_down_T, "X\x1b[T", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, insert_chars_at, "\x1b[@", false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import16MiBOf, erase_chars_X, "\x1b[99X", false)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPageAnsiArt1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAnsiArt1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportUtf8Ansi1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadWholeFile16MB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
