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

// A mouse event, in cells of the screen that the shown text mode has: column 0..79
// (0..39 at 40 columns) and row 0..24. Clicks beyond the screen never get here.
enum class MouseAction : uint8_t { press, release, drag, wheel_up, wheel_down };
enum class MouseButton : uint8_t { none, left, middle, right };
namespace mouse_modifier {
constexpr uint8_t shift = 1, alt = 2, ctrl = 4;
}
struct MouseEvent {
    MouseAction action = MouseAction::press;
    MouseButton button = MouseButton::none;
    int16_t column = 0, row = 0;
    uint8_t half = 0;       // at 40 columns, which of the cell's two terminal columns (0 or 1); else 0
    uint8_t modifiers = 0;  // mouse_modifier bits
};

// What the console delivers: a key, a mouse event, or the news that the terminal
// changed size (the console has repainted by itself).
struct InputEvent {
    enum class Kind : uint8_t { key, mouse, resize };
    Kind kind = Kind::key;
    PcKey key{};
    MouseEvent mouse{};

    InputEvent() = default;
    InputEvent(PcKey k) : kind(Kind::key), key(k) {}
    InputEvent(MouseEvent m) : kind(Kind::mouse), mouse(m) {}
    explicit InputEvent(Kind k) : kind(k) {}
};

// A console backend. Frames are shown only at waits: wait_event, sleep_ms and bell
// present the display first.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // Shows the display (shown page, cursor, border) and blocks until an event arrives.
    virtual InputEvent wait_event() = 0;
    virtual void bell(int hz) = 0;
    virtual void sleep_ms(int ms) = 0;
    // Takes the terminal (or nothing) and gives it back.
    virtual void start() {}
    virtual void stop() {}

    // Waits for the next key; mouse and resize events on the way are dropped.
    PcKey wait_key();
};

void console_install(std::unique_ptr<ConsoleBackend> backend);

// Work for a quiet moment: `work` runs once when a wait for input has lasted
// `after_ms` without any (the journal goes to disk after a second without keys).
// Setting it again starts the time again. A backend's wait asks
// console_idle_timeout_ms how long it may block before it calls console_run_idle;
// -1 is for ever.
void console_set_idle_work(void (*work)(), int after_ms);
int console_idle_timeout_ms();
void console_run_idle();
ConsoleBackend& console_backend();

// The next key or mouse event, for the main loop and the dialogs that take clicks.
// Resize events are dropped. Every other read below sees keys only, so a mouse event
// never answers a question that waits for a key.
InputEvent console_read_event();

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

// Speaker and time. A tone of 18 Hz or less is not started.
void console_sound(int hz);
void console_nosound();
void console_delay(int ms);

// Drops a pending scan code (tests).
void console_keyboard_reset();

// Gives the terminal back, writes `message` to standard error and ends the program.
[[noreturn]] void console_fatal_exit(const char* message, int status);
