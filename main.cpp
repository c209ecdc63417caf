// MORVEX: a full-screen editor for drawing colour text-mode screens. The command
// line and the settings are read before the terminal is taken.
#include <cstdio>

#include "app/command_line.hpp"
#include "console/terminal_console.hpp"
#include "files/export.hpp"
#include "files/export_png.hpp"
#include "model/settings.hpp"
#include "platform/file_layer.hpp"
#include "view/view.hpp"

int main(int argc, char** argv) {
    export_install_png_writer(export_png);
    const CommandLine line = command_line_parse(argc, argv);
    if (const auto status = command_line_answer(line)) return *status;
    command_line_settings(line);
    if (line.action == CommandLine::Action::convert) return command_line_convert(line);
    if (!command_line_has_terminal()) {
        std::fputs("MORVEX needs a terminal\n", stderr);
        return 1;
    }
    terminal_console_on_signal(file_remove_unfinished_saves);
    console_install(make_terminal_console(settings().mouse, settings().terminal_clipboard));
    console_backend().start();
    return command_line_edit(line);
}
