// The terminal console: shows display memory in a terminal through ncursesw and
// turns what the terminal sends into PC keys.
#pragma once
#include <memory>

#include "console/console.hpp"

std::unique_ptr<ConsoleBackend> make_terminal_console();
