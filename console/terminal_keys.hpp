// Turning what ncurses delivers into PC keys: one table from curses key codes and
// typed characters to a character code and a scan code.
#pragma once
#include <cstdint>
#include <optional>

#include "console/console.hpp"

// The PC key for one input of wget_wch: a curses key code when `function_key` is
// set (wget_wch gave KEY_CODE_YES), else a typed character. Keys the PC keyboard
// has no counterpart for (a character outside CP437, KEY_MOUSE...) give nothing.
std::optional<PcKey> terminal_decode_key(bool function_key, uint32_t code);

// Teaches ncurses the sequences that terminals send for the editor's keys but the
// terminal description may lack (tmux sends ESC [ 1 ~ for Home under TERM=xterm-256color,
// the Linux console ESC [ [ A for F1). Sequences the description already binds are
// left alone. Needs a started curses screen.
void terminal_define_extra_keys();
