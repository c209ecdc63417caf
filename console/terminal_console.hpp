// The terminal console: shows display memory in a terminal through ncursesw and
// turns what the terminal sends into PC keys and mouse events.
#pragma once
#include <memory>

#include "console/console.hpp"

// With `mouse`, a terminal that has a mouse is asked to report it while MORVEX runs;
// `clipboard` says whether copies go to the terminal's clipboard.
std::unique_ptr<ConsoleBackend> make_terminal_console(
    bool mouse = true, TerminalClipboard clipboard = TerminalClipboard::automatic);
// A function the signal handlers call before they give the terminal back; it must
// be async-signal-safe (the editor removes the new file of a save cut short).
void terminal_console_on_signal(void (*cleanup)());
