// MORVEX's command line, read before the terminal is taken: the options, the file
// names for pages 0 to 3, and the texts printed for --help and --version.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "files/export_convert.hpp"

struct CommandLine {
    // What the program does with this command line.
    enum class Action { edit, help, version, usage_error, convert };
    Action action = Action::edit;
    std::vector<std::string> files;  // every name given, in order; the editor loads the first four
    bool no_mouse = false;           // --no-mouse: no mouse reporting, whatever the settings say
    bool recover = false;            // --recover: choose a kept drawing at start
    std::string error;               // for usage_error: what was wrong, one line
    bool point_to_help = false;      // for usage_error: say "Try 'morvex --help'" after it
    int error_status = 2;            // for usage_error: the exit status (1 for --export's errors)
    ConvertRequest convert;          // for convert: --export FORMAT, -o, --from, --bits and the files
};

// The number of names the editor loads: one for each page.
constexpr size_t command_line_pages = 4;

CommandLine command_line_parse(int argc, const char* const* argv);

// The version line --version prints.
std::string command_line_version();
// The usage lines (what --help prints first).
std::string command_line_usage();
// All of --help: the usage, the keys to start with, and where help.txt is looked for.
std::string command_line_help();

// Answers help, version and usage errors (printing what they print); returns the exit
// status, or nothing when the command line goes on to the editor.
std::optional<int> command_line_answer(const CommandLine& line);
// Loads the settings file, prints its warnings on stderr, then applies --no-mouse.
void command_line_settings(const CommandLine& line);
// Runs `morvex --export`: converts the files without a terminal; returns the exit status.
int command_line_convert(const CommandLine& line);
// Whether standard input and output are a terminal MORVEX can draw on (not TERM=dumb).
bool command_line_has_terminal();
// Runs the editor on the installed console with the first four names, then says on
// stderr which names it ignored. Returns the exit status.
int command_line_edit(const CommandLine& line);
