// Program start, the editing loop with its direct keys, and the quit sequence.
#pragma once
#include <optional>
#include <string_view>

#include "model/history.hpp"

// Runs MORVEX on the installed console: start-up, the main loop, the quit sequence.
// With `choose_kept` (morvex --recover) the drawings kept earlier are offered
// first. Returns the exit status.
int run_program(int argc, char** argv, bool choose_kept = false);
void start_up(bool files_given);
// One pass of the main loop; returns false when quitting was confirmed.
bool main_loop_pass();

// What the last pass ran: the name of its command (empty for the mouse and a paste),
// and the kind it ended its step with (nothing when the history took the step itself,
// or when the pass did not end).
struct PassRecord {
    std::string_view command;
    std::optional<PassKind> kind;
};
PassRecord main_loop_last_pass();

// Loads the command-line files into pages 0..3 (at most four names).
void load_command_line_files(int count, char** names);
