// The console's keyboard, speaker and clock, and the backend that shows display
// memory somewhere: a real terminal or the scripted console of the tests.
#pragma once
#include <cstdint>
#include <memory>

// A key as the PC keyboard delivers it: an ordinary key has a character code and
// scan code 0 here; an extended key has character 0 and its scan code.
struct PcKey {
    uint8_t ch;
    uint8_t scan;
};

// A console backend. Frames are shown only at waits: wait_key, sleep_ms and bell
// present the display first.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // Shows the display (shown page, cursor, border) and blocks until a key arrives.
    virtual PcKey wait_key() = 0;
    // True when a key is waiting; never blocks.
    virtual bool key_available() = 0;
    virtual void bell(int hz) = 0;
    virtual void sleep_ms(int ms) = 0;
    // Takes the terminal (or nothing) and gives it back.
    virtual void start() {}
    virtual void stop() {}
};

void console_install(std::unique_ptr<ConsoleBackend> backend);
ConsoleBackend& console_backend();

// Plain character read: no echo; an extended key gives 0 and then its scan code.
int console_getch();
// Plain read of a typed character, for questions that wait for a letter or digit:
// an extended key is dropped whole, so its scan code is never taken for a letter.
int console_read_character();
// "Press any key": waits for one key and takes an extended key whole, so that its
// scan code does not act as a key of whatever reads next.
void console_wait_any_key();
// Waiting BIOS read: scan code * 256 + character.
int console_bios_read();
// Key-waiting test.
bool console_kbhit();

// Speaker and time. A tone of 18 Hz or less is not started.
void console_sound(int hz);
void console_nosound();
void console_delay(int ms);

// Drops a pending scan code (tests).
void console_keyboard_reset();

// Gives the terminal back, writes `message` to standard error and ends the program.
[[noreturn]] void console_fatal_exit(const char* message, int status);
