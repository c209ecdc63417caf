// STUB: to be replaced by the ncursesw console.
#include "console/terminal_console.hpp"

#include <cstdio>

namespace {
class StubConsole : public ConsoleBackend {
public:
    PcKey wait_key() override { int c = std::getchar(); if (c == EOF) c = 'q'; return PcKey{static_cast<uint8_t>(c), 0}; }
    bool key_available() override { return false; }
    void bell(int) override {}
    void sleep_ms(int) override {}
};
}  // namespace

std::unique_ptr<ConsoleBackend> make_terminal_console() { return std::make_unique<StubConsole>(); }
