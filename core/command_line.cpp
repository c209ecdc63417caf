// The command line: options and file names, read before the terminal is taken, and
// the answers that need no terminal (help, version, usage errors).
#include "core/command_line.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "core/main_loop.hpp"
#include "core/settings.hpp"
#include "ui/help.hpp"

#ifndef MORVEX_VERSION
// The fallback has to be a string literal like the real value, since command_line_version joins it
// to its neighbours at compile time.
#define MORVEX_VERSION "unknown"
#endif

namespace {

// A page keeps its file name in 81 bytes.
constexpr size_t longest_file_name = 80;

// Starts from a fresh CommandLine, so names and flags gathered before the error are dropped.
// show_usage adds the option list below the message: an unknown option asks for it, an overlong
// name does not.
CommandLine usage_error(std::string message, bool show_usage) {
    CommandLine line;
    line.action = CommandLine::Action::usage_error;
    line.error = std::move(message);
    line.show_usage = show_usage;
    return line;
}

}  // namespace

// Options may come before or after the names; "--" makes every later argument a
// name, and a lone "-" is a name too. The first of --help, --version or an unknown
// option decides what the program does.
CommandLine command_line_parse(int argc, const char* const* argv) {
    CommandLine line;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // The size is tested before arg[0] is read, because an empty argument has no first
        // character; it counts as a name, as "-" does.
        if (!options || arg.size() < 2 || arg[0] != '-') {
            line.files.emplace_back(arg);
        } else if (arg == "--") {
            options = false;
        } else if (arg == "-h" || arg == "--help") {
            // Returning at once leaves later arguments unread: "--help --bogus" shows the help,
            // "--bogus --help" is an error.
            line.action = CommandLine::Action::help;
            return line;
        } else if (arg == "--version") {
            line.action = CommandLine::Action::version;
            return line;
        } else if (arg == "--no-mouse") {
            line.no_mouse = true;
        } else {
            return usage_error("unknown option '" + std::string(arg) + "'", true);
        }
    }
    // Checked only after the loop, so that --help still wins over an overlong name before it.
    // Names beyond the pages are never loaded and may have any length. The size is in bytes: 80
    // leave room for the closing zero in a page's 81.
    for (size_t i = 0; i < line.files.size() && i < command_line_pages; ++i)
        if (line.files[i].size() > longest_file_name)
            return usage_error("file name longer than 80 characters: " + line.files[i].substr(0, 40) + "...",
                               false);
    return line;
}

std::string command_line_version() { return "MORVEX " MORVEX_VERSION "\n"; }

std::string command_line_usage() {
    return "Usage: morvex [OPTION]... [FILE]...\n"
           "Draw code page 437 text-mode screens; up to four FILEs are loaded into pages 0 to 3.\n"
           "\n"
           "  -h, --help      show this help and exit\n"
           "      --version   show the version and exit\n"
           "      --no-mouse  leave the mouse to the terminal\n"
           "      --          end of the options: every argument after it is a file name\n";
}

std::string command_line_help() {
    std::string text = command_line_usage();
    text +=
        "\n"
        "Keys to start with:\n"
        "  Esc           the menus\n"
        "  F1            settings, then H for the help text\n"
        "  Arrows        move the cursor; Space plots the symbol in the colour\n"
        "  F2, F3        choose the symbol, choose the colour (two hex digits)\n"
        "  c, s          colour picker, symbol picker\n"
        "  w, l          save the page, load the page\n"
        "  q             quit\n"
        "\n"
        "help.txt is looked for in this order:\n";
    // A place without a leading slash is relative, so the reader is told which directory it
    // depends on.
    for (const std::string& place : help_file_places())
        text += "  " + place + (place.starts_with('/') ? "\n" : "  (in the current directory)\n");
    const std::string settings_file = settings_path();
    if (!settings_file.empty()) text += "\nSettings are read from " + settings_file + "\n";
    text += "See morvex(1) for the keys, the files and the settings.\n";
    return text;
}

// The value is the exit status: 0 after help or version on stdout, 2 after a usage error on
// stderr. Nothing means that the caller should go on to the editor.
std::optional<int> command_line_answer(const CommandLine& line) {
    switch (line.action) {
        case CommandLine::Action::help: std::fputs(command_line_help().c_str(), stdout); return 0;
        case CommandLine::Action::version: std::fputs(command_line_version().c_str(), stdout); return 0;
        case CommandLine::Action::usage_error:
            std::fprintf(stderr, "morvex: %s\n", line.error.c_str());
            if (line.show_usage)
                std::fprintf(stderr, "%sTry 'morvex --help' for more.\n", command_line_usage().c_str());
            return 2;
        default: return std::nullopt;
    }
}

void command_line_settings(const CommandLine& line) {
    std::string warnings;
    settings_load(&warnings);
    std::fputs(warnings.c_str(), stderr);
    // Must follow settings_load, so that the option overrides what was loaded; without the option
    // the loaded value stands.
    if (line.no_mouse) settings().mouse = false;
}

bool command_line_has_terminal() {
    const char* term = std::getenv("TERM");
    // Redirecting either input or output is enough for false. TERM may be unset, so the pointer is
    // tested before it is read.
    return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

// The argument array points into line's own strings, so line must stay alive and unchanged until
// run_program returns.
int command_line_edit(const CommandLine& line) {
    std::vector<char*> argv{const_cast<char*>("morvex")};
    for (size_t i = 0; i < line.files.size() && i < command_line_pages; ++i)
        argv.push_back(const_cast<char*>(line.files[i].c_str()));
    // Closes the array with a null as main's argv has, and is left out of the count: two files
    // make four entries and a count of 3.
    argv.push_back(nullptr);
    const int status = run_program(static_cast<int>(argv.size() - 1), argv.data());
    // Reported after run_program returns, so that the editor's screen does not cover the message.
    // With names a to f it lists "e, f"; the exit status stays the editor's.
    if (line.files.size() > command_line_pages) {
        std::string ignored;
        for (size_t i = command_line_pages; i < line.files.size(); ++i)
            ignored += (ignored.empty() ? "" : ", ") + line.files[i];
        std::fprintf(stderr, "morvex: one file for each of the four pages; ignored %s\n", ignored.c_str());
    }
    return status;
}
