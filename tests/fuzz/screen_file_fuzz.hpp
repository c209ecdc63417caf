// The harness of the screen-file fuzzers: the input becomes a screen file in a
// private temporary directory, and load_page reads it at 80 and at 40 columns
// with plenty of keys queued for error boxes and the access-code question.
// Whatever the bytes, the load must leave the other pages alone and close every
// window it opened.
#pragma once
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/reset.hpp"
#include "console/scripted_console.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/state.hpp"
#include "ui/window.hpp"

namespace screen_file_fuzz {

// The private directory, removed at exit. A plain array, so that it still holds
// the name when the exit handler runs.
inline const char* directory() {
    static char path[] = "/tmp/morvex-screen-fuzz-XXXXXX";
    static const bool made = [] {
        if (!mkdtemp(path)) std::abort();
        std::atexit([] {
            std::remove((std::string(path) + "/FUZZ.SCN").c_str());
            rmdir(path);
        });
        return true;
    }();
    (void)made;
    return path;
}

inline void write_input(const uint8_t* data, size_t size) {
    FILE* out = std::fopen((std::string(directory()) + "/FUZZ.SCN").c_str(), "wb");
    if (!out) std::abort();
    if (size) std::fwrite(data, 1, size, out);
    std::fclose(out);
}

// Loads the input as the file of page 1 in `format`; `typed` is what the user
// answers at the first question (an access code, or anything).
inline void load(int format, int width, const std::string& typed) {
    reset_program_state();
    ScriptedConsole& console = install_scripted_console();
    console.type(typed);
    console.keys("Enter x x x x x x x x x x x x x x x x x x x x x x x x x x x x x x");
    console_set_text_mode(width == 40 ? 1 : 3);
    editor.screen_width = static_cast<uint8_t>(width);
    editor.plot_columns = width;
    editor.text_mode = width == 40 ? 1 : 3;
    editor.current_page = 1;
    document_select_page(1);
    // The other pages are filled with a canary that the load must leave alone.
    for (int page : {2, 3}) {
        document_select_page(page);
        for (int i = 0; i < max_page_cells; ++i) document_put_cell(i, Cell{0xA5, 0xA5});
    }
    document_select_page(1);
    page_record(1).file_name = std::string(directory()) + "/FUZZ.SCN";
    page_record(1).file_format = static_cast<FileFormat>(format);
    try {
        load_page();
    } catch (const ScriptEnded&) {
        std::abort();  // the load asked for more keys than any dialog of it needs
    }
    if (window_stack.top != -1) std::abort();
    for (int page : {2, 3}) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(document_page(page));
        for (int i = 0; i < max_page_size; ++i)
            if (bytes[i] != 0xA5) std::abort();
    }
    if (!format_info(page_record(1).file_format)) std::abort();
}

inline int run(int format, const uint8_t* data, size_t size, const std::string& typed = "") {
    write_input(data, size);
    for (int width : {80, 40}) load(format, width, typed);
    return 0;
}

}  // namespace screen_file_fuzz
