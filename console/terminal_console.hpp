// The terminal console: shows display memory in a terminal through ncursesw and
// turns what the terminal sends into PC keys.
#pragma once
#include <memory>

#include "console/console.hpp"

std::unique_ptr<ConsoleBackend> make_terminal_console();
// A function the signal handlers call before they give the terminal back; it must
// be async-signal-safe (the editor removes the new file of a save cut short).
void terminal_console_on_signal(void (*cleanup)());
