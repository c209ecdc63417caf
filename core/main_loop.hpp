// Program start, the editing loop with its direct keys, and the quit sequence.
#pragma once

// Runs MORVEX on the installed console: start-up, the main loop, the quit sequence.
// With `choose_kept` (morvex --recover) the drawings kept earlier are offered
// first. Returns the exit status.
int run_program(int argc, char** argv, bool choose_kept = false);
void start_up(bool files_given);
// One pass of the main loop; returns false when quitting was confirmed.
bool main_loop_pass();
void diagonal_step(int dx, int dy);

// Loads the command-line files into pages 0..3 (at most four names).
void load_command_line_files(int count, char** names);
