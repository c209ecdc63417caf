// Feeds any bytes to the help-file reader and the viewer. The first byte counts the
// viewer keys that follow (up to 31), each byte picking one of the viewer's keys;
// the rest is help.txt. Whatever the numbers in the file, reading and paging must
// stay inside the lines held (ASan watches), and the viewer must close its window.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "platform/file_layer.hpp"
#include "ui/help.hpp"
#include "ui/window.hpp"

namespace {

PcKey viewer_key(uint8_t byte) {
    switch (byte % 6) {
        case 0: return {0, 72};  // Up
        case 1: return {0, 80};  // Down
        case 2: return {0, 73};  // PgUp
        case 3: return {0, 81};  // PgDn
        case 4: return {static_cast<uint8_t>('0' + byte / 6 % 10), 0};
        default: return {'x', 0};
    }
}

const std::string& help_path() {
    static const std::string path = "/tmp/morvex-help-fuzz-" + std::to_string(getpid()) + ".txt";
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keys = std::min<size_t>(data[0] % 32, size - 1);
    const uint8_t* file_bytes = data + 1 + keys;
    const size_t file_size = size - 1 - keys;

    FILE* out = std::fopen(help_path().c_str(), "wb");
    if (!out) return 0;
    std::fwrite(file_bytes, 1, file_size, out);
    std::fclose(out);

    reset_program_state();
    ScriptedConsole& console = install_scripted_console();
    for (size_t k = 0; k < keys; ++k) console.key(viewer_key(data[1 + k]));
    console.key({27, 0});

    auto text = std::make_unique<HelpText>();
    FileStream* file = file_open(help_path().c_str(), "rt");
    std::remove(help_path().c_str());  // the open stream still reads it
    if (!file) return 0;
    const bool complete = read_help_text(file, *text);
    file_close(file);
    if (!complete) return 0;
    if (text->line_count < 0 || text->line_count > help_max_lines) __builtin_trap();
    for (int start : text->section_starts)
        if (start < 0 || (start >= text->line_count && start != 0)) __builtin_trap();
    help_file_viewer(*text);
    if (window_stack.top != -1) __builtin_trap();
    return 0;
}
