// The scripted console: a key queue in, frames, tones and delays out.
#include "console/scripted_console.hpp"

#include <cctype>
#include <charconv>
#include <cstdlib>

#include "console/keys.hpp"

namespace {
struct NamedKey {
    std::string_view name;
    PcKey key;
};
// Each has scan code 0, so the character alone tells the key. Space needs a name because blanks
// separate the tokens in `keys`.
constexpr NamedKey plain_keys[] = {
    {"Enter", {13, 0}}, {"Esc", {27, 0}}, {"Space", {32, 0}}, {"Tab", {9, 0}}, {"Bksp", {8, 0}},
};

struct NamedMouse {
    std::string_view name;
    MouseAction action;
    MouseButton button;
};
constexpr NamedMouse mouse_names[] = {
    {"Click", MouseAction::press, MouseButton::left},
    {"Drag", MouseAction::drag, MouseButton::left},
    {"Release", MouseAction::release, MouseButton::left},
    {"RClick", MouseAction::press, MouseButton::right},
    {"RDrag", MouseAction::drag, MouseButton::right},
    {"RRelease", MouseAction::release, MouseButton::right},
    {"MClick", MouseAction::press, MouseButton::middle},
    {"WheelUp", MouseAction::wheel_up, MouseButton::none},
    {"WheelDown", MouseAction::wheel_down, MouseButton::none},
};

// `named_modifiers` spells its bits as bare numbers; the build stops here if they drift from
// key_modifier, whose values the events carry.
static_assert(named_modifiers[0].bit == key_modifier::shift && named_modifiers[1].bit == key_modifier::alt &&
              named_modifiers[2].bit == key_modifier::ctrl);

// Takes the modifier names off the front of `name`; returns their bits.
uint8_t take_modifiers(std::string_view& name) {
    uint8_t bits = 0;
    // Passes repeat until one takes nothing, so the modifiers may come in any order:
    // "Ctrl-Shift-F1" loses Ctrl- in the first pass and Shift- in the second, giving 4 | 1 = 5 and
    // leaving "F1".
    for (bool more = true; more;) {
        more = false;
        // A prefix is taken only if something follows it, so `name` never becomes empty here:
        // "Shift-" alone stays whole.
        for (const auto& m : named_modifiers)
            if (name.size() > m.prefix.size() && name.substr(0, m.prefix.size()) == m.prefix) {
                bits |= m.bit;
                name.remove_prefix(m.prefix.size());
                more = true;
            }
    }
    return bits;
}

// A key without modifiers by name, Ctrl-A to Ctrl-Z included (they are characters).
std::optional<PcKey> plain_key_by_name(std::string_view name) {
    for (const auto& k : named_scans)
        if (k.name == name) return PcKey{0, k.scan};
    for (const auto& k : plain_keys)
        if (k.name == name) return k.key;
    // Either case gives the control character: "Ctrl-c" is 'C' - 'A' + 1 = 3. The length of 6
    // keeps longer names such as "Ctrl-Left" out.
    if (name.size() == 6 && name.substr(0, 5) == "Ctrl-" && std::isalpha(static_cast<unsigned char>(name[5])))
        return PcKey{static_cast<uint8_t>(std::toupper(static_cast<unsigned char>(name[5])) - 'A' + 1), 0};
    return std::nullopt;
}

// Reads "X,Y" or "X,Y,H" into the event, and after them "@A,D", the halves of the cell
// that a terminal reporting pixels gives; false if it is not that.
bool parse_mouse_position(std::string_view text, MouseEvent& event) {
    // The halves are cut off first so that the number loop sees only "X,Y" or "X,Y,H". They are
    // stored before the numbers are checked, so after a false return the event may be partly
    // filled and must be dropped.
    if (const size_t at = text.find('@'); at != std::string_view::npos) {
        const std::string_view halves = text.substr(at + 1);
        if (halves.size() != 3 || halves[1] != ',' || (halves[0] != '0' && halves[0] != '1') ||
            (halves[2] != '0' && halves[2] != '1'))
            return false;
        event.half_across = static_cast<int8_t>(halves[0] - '0');
        event.half_down = static_cast<int8_t>(halves[2] - '0');
        text = text.substr(0, at);
    }
    // A missing third number leaves the half at 0.
    int numbers[3] = {0, 0, 0};
    int count = 0;
    size_t pos = 0;
    while (count < 3) {
        size_t end = pos;
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
        // No digits where a number must start: an empty text, ",5" or "10,".
        if (end == pos) return false;
        numbers[count++] = std::atoi(std::string(text.substr(pos, end - pos)).c_str());
        if (end == text.size()) break;
        if (text[end] != ',') return false;
        pos = end + 1;
    }
    if (count < 2 || pos > text.size()) return false;
    event.column = static_cast<int16_t>(numbers[0]);
    event.row = static_cast<int16_t>(numbers[1]);
    event.half = static_cast<uint8_t>(numbers[2]);
    return true;
}
// Reads "C,R", two numbers from 1 to 999; false if it is not that.
bool parse_size(std::string_view text, int& columns, int& rows) {
    const char* end = text.data() + text.size();
    const auto [after_columns, error] = std::from_chars(text.data(), end, columns);
    // The test against `end` must come before the character is read, since a lone "100" stops
    // right at the end.
    if (error != std::errc() || after_columns == end || *after_columns != ',') return false;
    const auto [after_rows, error2] = std::from_chars(after_columns + 1, end, rows);
    // Nothing may follow the second number. from_chars accepts a minus sign, so the lower bounds
    // matter too. The outputs may have been written even when this is false.
    return error2 == std::errc() && after_rows == end && columns > 0 && rows > 0 && columns < 1000 &&
           rows < 1000;
}
}  // namespace

PcKey key_by_name(std::string_view name) {
    // The whole name goes first, so "Ctrl-A" becomes character 1 with no modifier bit rather than
    // an A with Ctrl held.
    if (auto key = plain_key_by_name(name)) return *key;
    std::string_view base = name;
    const uint8_t modifiers = take_modifiers(base);
    // Without a modifier a single character is no key name and ends in the throw; that is how
    // `keys` comes to type "x" as text.
    if (modifiers != 0) {
        // A single character after the modifiers is that character's key ("Alt-1").
        if (base.size() == 1) return modified_pc_key(PcKey{static_cast<uint8_t>(base[0]), 0}, modifiers);
        if (auto key = plain_key_by_name(base)) return modified_pc_key(*key, modifiers);
    }
    throw std::invalid_argument("unknown key name: " + std::string(name));
}

std::optional<MouseEvent> mouse_by_name(std::string_view name) {
    MouseEvent event;
    // `name` is this function's own copy of the view, so shortening it leaves the caller's alone.
    event.modifiers = take_modifiers(name);
    const size_t colon = name.find(':');
    const std::string_view base = name.substr(0, colon);
    for (const auto& m : mouse_names) {
        if (m.name != base) continue;
        event.action = m.action;
        event.button = m.button;
        const bool wheel = m.action == MouseAction::wheel_up || m.action == MouseAction::wheel_down;
        // Only the wheel may go without a position; "Click" alone is no event, and `keys` then
        // types it as five characters.
        if (colon == std::string_view::npos) {
            if (!wheel) return std::nullopt;
        } else if (!parse_mouse_position(name.substr(colon + 1), event)) {
            return std::nullopt;
        }
        return event;
    }
    return std::nullopt;
}

std::optional<InputEvent> console_event_by_name(std::string_view name) {
    if (name == "Tick") return InputEvent(InputEvent::Kind::tick);
    if (!name.starts_with("Resize:")) return std::nullopt;
    int columns = 0, rows = 0;
    if (!parse_size(name.substr(7), columns, rows)) return std::nullopt;
    return InputEvent::resize(columns, rows);
}

// Asks the same three parsers as `event_by_name`, so a name accepted here cannot make that one
// throw. A change to one must be made in the other.
static bool is_event_name(std::string_view name) {
    if (mouse_by_name(name) || console_event_by_name(name)) return true;
    try {
        key_by_name(name);
        return true;
    } catch (const std::invalid_argument&) {
        return false;
    }
}

static InputEvent event_by_name(std::string_view name) {
    if (auto mouse = mouse_by_name(name)) return *mouse;
    if (auto event = console_event_by_name(name)) return *event;
    return key_by_name(name);
}

void ScriptedConsole::type(std::string_view text) {
    for (char c : text) queue.push_back(PcKey{static_cast<uint8_t>(c), 0});
}

void ScriptedConsole::keys(std::string_view spec) {
    size_t pos = 0;
    while (pos < spec.size()) {
        while (pos < spec.size() && spec[pos] == ' ') ++pos;
        size_t end = spec.find(' ', pos);
        if (end == std::string_view::npos) end = spec.size();
        std::string_view token = spec.substr(pos, end - pos);
        pos = end;
        // Blanks at the end of the spec leave an empty token.
        if (token.empty()) continue;
        // "Up*3" splits at the star and queues Up three times. The part before it must be an event
        // name, so "x*3" is typed as its three characters, and so is a lone "*".
        size_t star = token.rfind('*');
        if (star != std::string_view::npos && star > 0 && star + 1 < token.size() &&
            is_event_name(token.substr(0, star))) {
            int count = std::atoi(std::string(token.substr(star + 1)).c_str());
            const InputEvent event = event_by_name(token.substr(0, star));
            for (int i = 0; i < count; ++i) queue.push_back(event);
        } else if (is_event_name(token)) {
            queue.push_back(event_by_name(token));
        } else {
            type(token);
        }
    }
}

std::string Frame::row_text(int row) const {
    std::string text;
    for (int c = 0; c < columns; ++c) {
        uint8_t ch = at(c, row).ch;
        // One char per cell keeps a string index equal to the column. Character 0 reads as a
        // blank; the other control codes, and 127 upwards, become '?'.
        text += (ch >= 32 && ch < 127) ? static_cast<char>(ch) : (ch == 0 ? ' ' : '?');
    }
    return text;
}

void ScriptedConsole::record_frame() {
    Frame f;
    ScreenImage screen;
    // In 40-column mode a cell takes two terminal columns, so an 80-column terminal has room for
    // 40 cells.
    console_compose(screen, console_columns() == 40 ? screen_columns / 2 : screen_columns, screen_rows);
    f.columns = screen.columns;
    f.rows = screen.rows;
    f.page = console_state.shown_page;
    f.cells = std::move(screen.cells);
    f.cursor_col = screen.cursor_col;
    f.cursor_row = screen.cursor_row;
    f.bright_backgrounds = console_state.bright_backgrounds;
    f.border_colour = console_state.border_colour;
    frames.push_back(f);
}

InputEvent ScriptedConsole::wait_event(int timeout_ms) {
    // Recorded before the queue is looked at, so the wait that ends the script still leaves its
    // frame and limit for the test to check.
    record_frame();
    wait_limits.push_back(timeout_ms);
    if (queue.empty()) throw ScriptEnded();
    InputEvent event = queue.front();
    queue.pop_front();
    // The new size is set after this wait's frame was taken, so it first shows in the next one
    // recorded.
    if (event.kind == InputEvent::Kind::resize) {
        screen_columns = event.columns;
        screen_rows = event.rows;
    }
    return event;
}

void ScriptedConsole::bell(int hz) {
    // The frame shows the screen as it was when the tone was asked for; waits, tones and delays
    // share the one `frames` list in call order.
    record_frame();
    tones.push_back(hz);
}

void ScriptedConsole::sleep_ms(int ms) {
    record_frame();
    delays.push_back(ms);
}

ScriptedConsole& install_scripted_console() {
    auto console = std::make_unique<ScriptedConsole>();
    // Taken before the move, which leaves `console` null. The object itself stays where it is, so
    // the reference holds until the console module destroys it.
    ScriptedConsole& ref = *console;
    console_install(std::move(console));
    return ref;
}
