// The scripted console of the tests: keys and mouse events are queued in; every frame shown at a
// wait, every tone and every delay is recorded. When the keys run out the run ends
// with ScriptEnded, which a test catches, so a test never hangs.
#pragma once
#include <array>
#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"

struct ScriptEnded : std::runtime_error {
    ScriptEnded() : std::runtime_error("scripted keys ran out") {}
};

// What the display showed when the program waited.
struct Frame {
    std::vector<Cell> cells;  // the screen as `rows` rows of `columns` cells
    int columns = 80;
    int rows = page_rows;
    int cursor_col = 0;
    int cursor_row = 0;
    int page = 0;
    bool bright_backgrounds = false;
    int border_colour = 0;

    Cell at(int col, int row) const { return cells[row * columns + col]; }
    // Row `row` as text, one char per cell (CP437 codes below 128 as they are, others '?').
    std::string row_text(int row) const;
};

class ScriptedConsole : public ConsoleBackend {
public:
    // Queues keys by name: tokens separated by blanks. Names: F1..F12, Up, Down, Left,
    // Right, Home, End, PgUp, PgDn, Ins, Del, Enter, Esc, Space, Tab, Bksp, Ctrl-A..Ctrl-Z;
    // Shift-, Alt- and Ctrl- in front of a name or a character add modifiers
    // ("Shift-F1", "Ctrl-Left", "Alt-.").
    // Mouse events: Click:X,Y (left press at screen cell X, Y), Drag:X,Y, Release:X,Y,
    // RClick:X,Y, RRelease:X,Y, MClick:X,Y, WheelUp:X,Y and WheelDown:X,Y (the wheel
    // also without a position, at 0,0); a third number gives the half of a 40-column
    // cell ("Click:10,5,1"), "@A,D" after the numbers the halves of the cell across and
    // down that a terminal reporting pixels gives ("Drag:10,5@0,1"), and Shift-, Alt-
    // and Ctrl- in front add modifiers.
    // Console events: Tick (a wait that lasted as long as it might: the idle work runs)
    // and Resize:C,R (the terminal is now C columns by R rows; the frames from the
    // next wait on have that size).
    // "Name*N" repeats a named key or event N times. Any other token is typed character
    // by character ("abc"), so "x Space y" types x, a space and y.
    void keys(std::string_view spec);
    void key(PcKey k) { queue.push_back(k); }
    void mouse(MouseEvent m) { queue.push_back(m); }
    void type(std::string_view text);  // every byte as an ordinary key
    void paste(std::string bytes) { queue.push_back(InputEvent::paste(std::move(bytes))); }

    // Delivers the next queued event, whatever the wait's time limit: a tick comes only
    // where a test queues one.
    InputEvent wait_event(int timeout_ms) override;
    void bell(int hz) override;
    void sleep_ms(int ms) override;
    void set_clipboard(std::string_view utf8) override { clipboard_texts.emplace_back(utf8); }

    std::deque<InputEvent> queue;
    std::vector<Frame> frames;  // one per wait_event, sleep_ms and bell
    std::vector<int> tones;
    std::vector<int> delays;
    std::vector<int> wait_limits;              // the time limit each wait_event was given, -1 for none
    std::vector<std::string> clipboard_texts;  // what was offered to the terminal's clipboard
    // The terminal's size, in terminal columns and rows (80 x 25 unless a test says).
    int screen_columns = 80, screen_rows = page_rows;

    const Frame& last_frame() const { return frames.back(); }

private:
    void record_frame();
};

// Parses one key name ("F2", "Esc", "Right"); throws std::invalid_argument if unknown.
PcKey key_by_name(std::string_view name);
// Parses one mouse event name ("Click:10,5", "Shift-WheelUp"); nothing if it is none.
std::optional<MouseEvent> mouse_by_name(std::string_view name);
// Parses a console event name ("Tick", "Resize:100,30"); nothing if it is none.
std::optional<InputEvent> console_event_by_name(std::string_view name);

// Installs a fresh scripted console and returns it (owned by the console module).
ScriptedConsole& install_scripted_console();
