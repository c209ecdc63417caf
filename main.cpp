// MORVEX: a full-screen editor for drawing colour text-mode screens.
#include <cstdio>
#include <cstring>

#include "console/terminal_console.hpp"
#include "core/main_loop.hpp"
#include "files/export_png.hpp"

int main(int argc, char** argv) {
    export_install_png_writer(export_png);
    // File names longer than a page's 80-character name are refused before the
    // terminal is taken. Names after the fourth are ignored.
    for (int i = 1; i < argc && i <= 4; ++i)
        if (std::strlen(argv[i]) > 80) {
            std::fprintf(stderr, "morvex: file name longer than 80 characters: %.40s...\n", argv[i]);
            return 2;
        }
    console_install(make_terminal_console());
    console_backend().start();
    return run_program(argc, argv);
}
