// The console's keyboard, speaker and clock, and the backend that shows display
// memory somewhere: a real terminal or the scripted console of the tests.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Shift, Alt and Ctrl held with a key or a mouse event.
namespace key_modifier {
constexpr uint8_t shift = 1, alt = 2, ctrl = 4;
}

// A key as the PC keyboard delivers it: an ordinary key has a character code and
// scan code 0 here; an extended key has character 0 and its scan code. `modifiers`
// says which of Shift, Alt and Ctrl were held; the reads below that stand for the
// PC's keyboard never look at them.
struct PcKey {
    uint8_t ch;
    uint8_t scan;
    uint8_t modifiers = 0;
};

// The key with modifiers as it is delivered: Shift, Ctrl and Alt with F1-F12 take the
// PC's own scan codes of those keys (Shift-F1 is 84); every other key keeps the plain
// key's codes and carries its modifiers beside them.
PcKey modified_pc_key(PcKey plain, uint8_t modifiers);
// Whether the PC's keyboard reads see the key. A PC gives Shift with the cursor keys
// as the plain keys and has codes of its own for Shift-F1 and Ctrl-F1; a key with Alt,
// or with Ctrl on anything but an F-key, has no meaning to them and is passed over,
// so that Alt-x never reads as 'x' and Ctrl-Left never as Left.
bool reaches_pc_reads(PcKey key);

// A mouse event, in cells of the screen that the shown text mode has: column 0..79
// (0..39 at 40 columns) and row 0..24. Clicks beyond the screen never get here.
enum class MouseAction : uint8_t { press, release, drag, wheel_up, wheel_down };
enum class MouseButton : uint8_t { none, left, middle, right };
namespace mouse_modifier = key_modifier;
struct MouseEvent {
    MouseAction action = MouseAction::press;
    MouseButton button = MouseButton::none;
    int16_t column = 0, row = 0;
    uint8_t half = 0;       // at 40 columns, which of the cell's two terminal columns (0 or 1); else 0
    uint8_t modifiers = 0;  // mouse_modifier bits
    // Where the terminal reports pixels: which half of the terminal cell the pointer is
    // in, across and down (0 or 1); -1 where it reports cells only.
    int8_t half_across = -1, half_down = -1;
};

// What the console delivers: a key, a mouse event, the news that the terminal
// changed size (the console has repainted by itself), text the terminal pasted
// (bracketed paste), as the bytes it sent, or a tick: a wait that lasted as long as
// it was allowed to without any input.
struct InputEvent {
    enum class Kind : uint8_t { key, mouse, resize, paste, tick };
    Kind kind = Kind::key;
    PcKey key{};
    MouseEvent mouse{};
    std::string pasted;
    int16_t columns = 0, rows = 0;  // a resize's new size, in terminal columns and rows

    InputEvent() = default;
    InputEvent(PcKey k) : kind(Kind::key), key(k) {}
    InputEvent(MouseEvent m) : kind(Kind::mouse), mouse(m) {}
    explicit InputEvent(Kind k) : kind(k) {}
    static InputEvent paste(std::string bytes) {
        InputEvent event(Kind::paste);
        event.pasted = std::move(bytes);
        return event;
    }
    static InputEvent resize(int columns, int rows) {
        InputEvent event(Kind::resize);
        event.columns = static_cast<int16_t>(columns);
        event.rows = static_cast<int16_t>(rows);
        return event;
    }
};

// A console backend. Frames are shown only at waits: wait_event, sleep_ms and bell
// present the display first.
class ConsoleBackend {
public:
    virtual ~ConsoleBackend() = default;
    // Shows the display (shown page, cursor, border) and blocks until an event
    // arrives, or for `timeout_ms` at most (-1: for ever), after which it gives a tick.
    virtual InputEvent wait_event(int timeout_ms) = 0;
    virtual void bell(int hz) = 0;
    virtual void sleep_ms(int ms) = 0;
    // Takes the terminal (or nothing) and gives it back.
    virtual void start() {}
    virtual void stop() {}
    // Puts text on the terminal's own clipboard where the terminal allows it.
    virtual void set_clipboard(std::string_view /*utf8*/) {}

    // The next key the PC's reads see, from this backend's events (console_next_event
    // with pc_key_reader).
    PcKey wait_key();
};

void console_install(std::unique_ptr<ConsoleBackend> backend);

// Work for a quiet moment: `work` runs once when a wait for input has lasted
// `after_ms` without any (the journal goes to disk after a second without keys).
// Setting it again starts the time again; -1 from console_idle_timeout_ms is no work.
void console_set_idle_work(void (*work)(), int after_ms);
int console_idle_timeout_ms();
void console_run_idle();
ConsoleBackend& console_backend();

// What a read takes of the events. The event source deals with everything a read does
// not take, the same way for every read: a tick runs the idle work, a paste is typed
// key by key (as a terminal without bracketed paste would type it), and a resize, a
// mouse event or a key the PC's reads do not see is passed over. So no read, and no
// dialog, ever has a case of its own for them.
struct EventReader {
    bool mouse = false;          // mouse events
    bool pastes = false;         // a paste whole, as one event
    bool modified_keys = false;  // keys with Alt, and Ctrl on keys the PC has no code for
};
constexpr EventReader pc_key_reader{};
constexpr EventReader dialog_reader{.mouse = true};
constexpr EventReader editor_reader{.mouse = true, .pastes = true, .modified_keys = true};

// The one wait for input: typed keys of a paste first, then the backend's events,
// waiting no longer than the idle work allows; returns the first event `reader` takes.
InputEvent console_next_event(EventReader reader);

// The next key or mouse event, for the dialogs that take clicks. Every other read
// below sees keys only, so a mouse event never answers a question that waits for a key.
InputEvent console_read_event();
// The same for the editor's own loop, which also takes keys with Alt and Ctrl, and a
// paste whole. The rest of a paste that a read above was typing is dropped.
InputEvent console_read_editor_event();
// Types pasted text as keys, one a character (UTF-8 to CP437 as the terminal's typed
// characters are): the reads above and below take them before the next event.
void console_type_pasted(std::string_view bytes);

// Offers UTF-8 text (with SGR colours) to the terminal's clipboard.
void console_set_clipboard(std::string_view utf8);

// Whether copies reach the terminal's clipboard: when its terminfo entry says it
// takes them (the Ms capability), always, or never.
enum class TerminalClipboard : uint8_t { automatic, on, off };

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
