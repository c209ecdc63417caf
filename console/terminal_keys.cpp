// The key table of the terminal console and its decoder: escape sequences, UTF-8
// characters and mouse reports to PC keys and mouse events. Extended keys give
// character 0 and the PC scan code.
#include "console/terminal_keys.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "console/cp437.hpp"
#include "console/keys.hpp"

namespace {

constexpr PcKey extended(uint8_t scan_code) { return PcKey{0, scan_code}; }
constexpr PcKey typed(char c) { return PcKey{static_cast<uint8_t>(c), 0}; }

struct FixedSequence {
    const char* bytes;
    PcKey key;
};

// The keypad in application mode (tmux and screen turn it on): the digits are the
// digit keys the editor jumps with, the rest what their caps say. A VT100 names keypad
// 4-8 and the comma F5-F10 in its description; it has no such function keys, so the
// keypad takes them here, and a modern terminal's real F5-F10 (ESC [ 15 ~ ...) stay F5-F10.
constexpr FixedSequence keypad_sequences[] = {
    {"\033Op", typed('0')}, {"\033Oq", typed('1')},  {"\033Or", typed('2')}, {"\033Os", typed('3')},
    {"\033Ot", typed('4')}, {"\033Ou", typed('5')},  {"\033Ov", typed('6')}, {"\033Ow", typed('7')},
    {"\033Ox", typed('8')}, {"\033Oy", typed('9')},  {"\033On", typed('.')}, {"\033Ok", typed('+')},
    {"\033Om", typed('-')}, {"\033Oj", typed('*')},  {"\033Oo", typed('/')}, {"\033Ol", typed(',')},
    {"\033OX", typed('=')}, {"\033OM", typed('\r')},
};

struct NamedCapability {
    const char* name;
    PcKey key;
};

constexpr PcKey shifted(uint8_t scan_code) { return PcKey{0, scan_code, key_modifier::shift}; }

// Keys by terminfo name. kri and kind are what Shift-Up and Shift-Down send; the
// shifted keys carry Shift, and the PC's reads take them as the plain keys.
constexpr NamedCapability key_capabilities[] = {
    {"kcuu1", extended(scan::up)},
    {"kri", shifted(scan::up)},
    {"kcud1", extended(scan::down)},
    {"kind", shifted(scan::down)},
    {"kcub1", extended(scan::left)},
    {"kLFT", shifted(scan::left)},
    {"kcuf1", extended(scan::right)},
    {"kRIT", shifted(scan::right)},
    {"khome", extended(scan::home)},
    {"ka1", extended(scan::home)},
    {"kfnd", extended(scan::home)},
    {"kHOM", shifted(scan::home)},
    {"kend", extended(scan::end)},
    {"kc1", extended(scan::end)},
    {"kslt", extended(scan::end)},
    {"kll", extended(scan::end)},
    {"kEND", shifted(scan::end)},
    {"kpp", extended(scan::page_up)},
    {"ka3", extended(scan::page_up)},
    {"kPRV", shifted(scan::page_up)},
    {"knp", extended(scan::page_down)},
    {"kc3", extended(scan::page_down)},
    {"kNXT", shifted(scan::page_down)},
    {"kich1", extended(scan::insert)},
    {"kIC", shifted(scan::insert)},
    {"kdch1", extended(scan::del)},
    {"kDC", shifted(scan::del)},
    {"kcbt", shifted(scan::back_tab)},
    {"kent", typed('\r')},
    {"kUP", shifted(scan::up)},
    {"kDN", shifted(scan::down)},
};

// The extended names of the keys with more modifiers (kUP5 is Ctrl-Up): the key's
// name and a digit 3 to 8 that is xterm's modifier parameter, 1 plus the bits.
struct ModifiedCapability {
    const char* name;
    uint8_t scan_code;
};
constexpr ModifiedCapability modified_capabilities[] = {
    {"kUP", scan::up},     {"kDN", scan::down}, {"kLFT", scan::left},    {"kRIT", scan::right},
    {"kHOM", scan::home},  {"kEND", scan::end}, {"kPRV", scan::page_up}, {"kNXT", scan::page_down},
    {"kIC", scan::insert}, {"kDC", scan::del},
};

// What terminals send, in normal and application cursor mode, under the names that
// matter here: xterm, tmux and screen, rxvt and the Linux console.
constexpr FixedSequence extra_sequences[] = {
    {"\033[A", extended(scan::up)},       {"\033OA", extended(scan::up)},
    {"\033[B", extended(scan::down)},     {"\033OB", extended(scan::down)},
    {"\033[C", extended(scan::right)},    {"\033OC", extended(scan::right)},
    {"\033[D", extended(scan::left)},     {"\033OD", extended(scan::left)},
    {"\033[H", extended(scan::home)},     {"\033OH", extended(scan::home)},
    {"\033[1~", extended(scan::home)},    {"\033[7~", extended(scan::home)},
    {"\033[F", extended(scan::end)},      {"\033OF", extended(scan::end)},
    {"\033[4~", extended(scan::end)},     {"\033[8~", extended(scan::end)},
    {"\033[5~", extended(scan::page_up)}, {"\033[6~", extended(scan::page_down)},
    {"\033[2~", extended(scan::insert)},  {"\033[3~", extended(scan::del)},
    {"\033OP", extended(scan::f(1))},     {"\033OQ", extended(scan::f(2))},
    {"\033OR", extended(scan::f(3))},     {"\033OS", extended(scan::f(4))},
    {"\033[11~", extended(scan::f(1))},   {"\033[12~", extended(scan::f(2))},
    {"\033[13~", extended(scan::f(3))},   {"\033[14~", extended(scan::f(4))},
    {"\033[[A", extended(scan::f(1))},    {"\033[[B", extended(scan::f(2))},
    {"\033[[C", extended(scan::f(3))},    {"\033[[D", extended(scan::f(4))},
    {"\033[[E", extended(scan::f(5))},    {"\033[15~", extended(scan::f(5))},
    {"\033[17~", extended(scan::f(6))},   {"\033[18~", extended(scan::f(7))},
    {"\033[19~", extended(scan::f(8))},   {"\033[20~", extended(scan::f(9))},
    {"\033[21~", extended(scan::f(10))},  {"\033[23~", extended(scan::f(11))},
    {"\033[24~", extended(scan::f(12))},  {"\033[Z", shifted(scan::back_tab)},
};

void add_sequence(std::vector<KeySequence>& table, std::string bytes, PcKey key) {
    // Only escape sequences: a single character a description names (kbs is DEL or
    // Backspace) is decoded as the character it is.
    if (bytes.size() < 2 || bytes[0] != '\033') return;
    for (const auto& known : table)
        if (known.bytes == bytes) return;
    table.push_back({std::move(bytes), key});
}

constexpr uint8_t escape = 0x1B;
constexpr size_t longest_held = 32;  // a sequence that grows past this is no key: dropped
constexpr std::string_view paste_start = "\033[200~";

// How many bytes at the end of `s` could begin the paste's end marker.
size_t marker_start_at_end(std::string_view s) {
    for (size_t k = std::min(s.size(), TerminalDecoder::paste_end.size() - 1); k > 0; --k)
        if (s.substr(s.size() - k) == TerminalDecoder::paste_end.substr(0, k)) return k;
    return 0;
}

// The length of a complete control sequence (ESC [ parameters intermediates final) at
// the start of `s`; npos while it is incomplete, 0 when it is not one.
size_t control_sequence_length(std::string_view s) {
    size_t i = 2;
    while (i < s.size() && s[i] >= 0x30 && s[i] <= 0x3F) ++i;
    while (i < s.size() && s[i] >= 0x20 && s[i] <= 0x2F) ++i;
    if (i == s.size()) return std::string_view::npos;
    return s[i] >= 0x40 && s[i] <= 0x7E ? i + 1 : 0;
}

// The modifiers of xterm's modifier parameter: 1 plus Shift 1, Alt 2, Ctrl 4 and
// Meta 8 (taken as Alt); nothing for a parameter that is none.
std::optional<uint8_t> xterm_modifiers(int parameter) {
    if (parameter < 1 || parameter > 16) return std::nullopt;
    const int bits = parameter - 1;
    uint8_t modifiers = bits & 7;
    if (bits & 8) modifiers |= key_modifier::alt;
    return modifiers;
}

// The key of a final byte of the cursor and F1-F4 forms (CSI 1;m A, SS3 m P).
std::optional<PcKey> key_of_final(char final) {
    switch (final) {
        case 'A': return extended(scan::up);
        case 'B': return extended(scan::down);
        case 'C': return extended(scan::right);
        case 'D': return extended(scan::left);
        case 'H': return extended(scan::home);
        case 'F': return extended(scan::end);
        case 'P': return extended(scan::f(1));
        case 'Q': return extended(scan::f(2));
        case 'R': return extended(scan::f(3));
        case 'S': return extended(scan::f(4));
        default: return std::nullopt;
    }
}

// The key of a number of the CSI n ~ form.
std::optional<PcKey> key_of_tilde_number(int n) {
    constexpr struct {
        int number;
        uint8_t scan_code;
    } numbers[] = {
        {1, scan::home},      {2, scan::insert}, {3, scan::del},    {4, scan::end},    {5, scan::page_up},
        {6, scan::page_down}, {7, scan::home},   {8, scan::end},    {11, scan::f(1)},  {12, scan::f(2)},
        {13, scan::f(3)},     {14, scan::f(4)},  {15, scan::f(5)},  {17, scan::f(6)},  {18, scan::f(7)},
        {19, scan::f(8)},     {20, scan::f(9)},  {21, scan::f(10)}, {23, scan::f(11)}, {24, scan::f(12)},
    };
    for (const auto& entry : numbers)
        if (entry.number == n) return extended(entry.scan_code);
    return std::nullopt;
}

// Up to two numbers separated by ';' (the parameters of a key sequence); nothing when
// `text` is not that.
std::optional<std::pair<int, int>> two_numbers(std::string_view text) {
    int numbers[2] = {0, 0};
    int count = 0;
    bool digits = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            if (numbers[count] > 1000) return std::nullopt;
            numbers[count] = numbers[count] * 10 + (c - '0');
            digits = true;
        } else if (c == ';' && digits && count == 0) {
            count = 1;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (!digits) return std::nullopt;
    if (count == 0) return std::pair{numbers[0], 1};
    return std::pair{numbers[0], numbers[1]};
}

// A key in xterm's modifier forms: CSI 1 ; m final for the cursor keys, Home, End and
// F1-F4, and CSI n ; m ~ for the others, `sequence` being the whole control sequence.
std::optional<PcKey> xterm_modified_key(std::string_view sequence) {
    const char final = sequence.back();
    const auto numbers = two_numbers(sequence.substr(2, sequence.size() - 3));
    if (!numbers) return std::nullopt;
    const auto modifiers = xterm_modifiers(numbers->second);
    if (!modifiers) return std::nullopt;
    const auto plain = final == '~'          ? key_of_tilde_number(numbers->first)
                       : numbers->first == 1 ? key_of_final(final)
                                             : std::nullopt;
    if (!plain) return std::nullopt;
    return modified_pc_key(*plain, *modifiers);
}

// The length of an SS3 sequence (ESC O, digits and ';', a final byte) at the start of
// `s`; npos while it may still grow.
size_t ss3_length(std::string_view s) {
    size_t i = 2;
    while (i < s.size() && ((s[i] >= '0' && s[i] <= '9') || s[i] == ';')) ++i;
    return i == s.size() ? std::string_view::npos : i + 1;
}

// A key of the SS3 form with modifiers (ESC O 2 P is Shift-F1 to older xterms and
// Konsole; ESC O 1 ; 2 P is seen too).
std::optional<PcKey> ss3_modified_key(std::string_view sequence) {
    const auto numbers = two_numbers(sequence.substr(2, sequence.size() - 3));
    const auto plain = key_of_final(sequence.back());
    if (!numbers || !plain) return std::nullopt;
    const int parameter = numbers->second != 1 ? numbers->second : numbers->first;
    const auto modifiers = xterm_modifiers(parameter);
    if (!modifiers) return std::nullopt;
    return modified_pc_key(*plain, *modifiers);
}

// A mouse report's button byte, 1-based cell and press or release, as a mouse event.
// Bits of the button byte: 0-1 the button (3 none), 4 Shift, 8 Alt, 16 Ctrl, 32 moved,
// 64 the wheel (its buttons 0-3: up, down, left, right), 128 the extra buttons.
std::optional<MouseEvent> mouse_report(int b, int x, int y, bool released) {
    if (x < 1 || y < 1 || x > 10000 || y > 10000 || (b & 128)) return std::nullopt;
    MouseEvent event;
    event.column = static_cast<int16_t>(x - 1);
    event.row = static_cast<int16_t>(y - 1);
    if (b & 4) event.modifiers |= mouse_modifier::shift;
    if (b & 8) event.modifiers |= mouse_modifier::alt;
    if (b & 16) event.modifiers |= mouse_modifier::ctrl;
    const int low = b & 3;
    if (b & 64) {
        // The wheel sideways is Shift with the wheel, which moves left and right.
        if (released) return std::nullopt;
        event.action = (low & 1) ? MouseAction::wheel_down : MouseAction::wheel_up;
        if (low >= 2) event.modifiers |= mouse_modifier::shift;
        return event;
    }
    constexpr MouseButton buttons[] = {MouseButton::left, MouseButton::middle, MouseButton::right,
                                       MouseButton::none};
    event.button = buttons[low];
    if (b & 32) {
        if (event.button == MouseButton::none) return std::nullopt;  // a move with no button held
        event.action = MouseAction::drag;
    } else if (released || event.button == MouseButton::none) {
        event.action = MouseAction::release;
    } else {
        event.action = MouseAction::press;
    }
    return event;
}

// An SGR report, ESC [ < button ; column ; row and M (pressed) or m (released).
std::optional<MouseEvent> sgr_mouse_report(std::string_view report) {
    const char final = report.back();
    report = report.substr(3, report.size() - 4);
    int numbers[3] = {0, 0, 0};
    int count = 0;
    bool digits = false;
    for (char c : report) {
        if (c >= '0' && c <= '9') {
            if (count >= 3 || numbers[count] > 100000) return std::nullopt;
            numbers[count] = numbers[count] * 10 + (c - '0');
            digits = true;
        } else if (c == ';' && digits && count < 2) {
            ++count;
            digits = false;
        } else {
            return std::nullopt;
        }
    }
    if (count != 2 || !digits || (final != 'M' && final != 'm')) return std::nullopt;
    return mouse_report(numbers[0], numbers[1], numbers[2], final == 'm');
}

// The terminal's answer to DECRQM about mode 1016, CSI ? 1016 ; n $ y: n, its state.
std::optional<int> pixel_mode_answer(std::string_view sequence) {
    constexpr std::string_view start = "\033[?1016;";
    if (sequence.size() != start.size() + 3 || !sequence.starts_with(start) || !sequence.ends_with("$y"))
        return std::nullopt;
    const char state = sequence[start.size()];
    if (state < '0' || state > '4') return std::nullopt;
    return state - '0';
}

}  // namespace

std::vector<KeySequence> terminal_key_sequences(CapabilityLookup capability) {
    std::vector<KeySequence> table;
    for (const auto& k : keypad_sequences) add_sequence(table, k.bytes, k.key);
    for (const auto& k : key_capabilities)
        if (const char* bytes = capability(k.name)) add_sequence(table, bytes, k.key);
    for (const auto& k : modified_capabilities)
        for (char digit = '3'; digit <= '8'; ++digit) {
            const std::string name = k.name + std::string(1, digit);
            if (const char* bytes = capability(name.c_str()))
                add_sequence(table, bytes, PcKey{0, k.scan_code, static_cast<uint8_t>(digit - '1')});
        }
    // kf1-kf12, then in xterm's numbering the same keys with Shift (kf13-kf24), Ctrl
    // (kf25-kf36), Ctrl and Shift (kf37-kf48) and Alt (kf49-kf60).
    constexpr uint8_t groups[] = {0, key_modifier::shift, key_modifier::ctrl,
                                  key_modifier::ctrl | key_modifier::shift, key_modifier::alt};
    for (int group = 0; group < 5; ++group)
        for (int i = 0; i < 12; ++i) {
            const std::string name = "kf" + std::to_string(1 + group * 12 + i);
            if (const char* bytes = capability(name.c_str()))
                add_sequence(table, bytes, modified_pc_key(extended(scan::f(i + 1)), groups[group]));
        }
    for (const auto& k : extra_sequences) add_sequence(table, k.bytes, k.key);
    return table;
}

std::optional<PcKey> terminal_decode_character(uint32_t c) {
    if (c == 127) return PcKey{8, 0};            // most terminals send DEL for Backspace
    if (c == 0) return extended(scan::ctrl_at);  // Ctrl-@, as the PC gives it
    if (c < 128) return PcKey{static_cast<uint8_t>(c), 0};
    int code = cp437_from_unicode(static_cast<char32_t>(c));
    if (code < 0) return std::nullopt;
    return PcKey{static_cast<uint8_t>(code), 0};
}

std::optional<MouseEvent> terminal_screen_cell(MouseEvent event, int columns, int shown_columns,
                                               int shown_rows) {
    constexpr int screen_columns = 80;
    if (event.column < 0 || event.row < 0 || event.column >= shown_columns || event.row >= shown_rows)
        return std::nullopt;
    event.half = 0;
    if (columns < screen_columns) {
        event.half = static_cast<uint8_t>(event.column % 2);
        event.column = static_cast<int16_t>(event.column / 2);
    }
    return event;
}

TerminalDecoder::TerminalDecoder(const std::vector<KeySequence>& table, Options chosen)
    : nodes(1), options(chosen) {
    for (const auto& k : table) add_to_tree(k.bytes, k.key);
}

// Adds a sequence to the tree; of two entries with the same bytes the first wins.
void TerminalDecoder::add_to_tree(std::string_view bytes, PcKey key) {
    int node = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        int next = child(node, byte);
        if (next < 0) {
            next = static_cast<int>(nodes.size());
            nodes.push_back(Node{-1, nodes[node].first_child, byte, false, {}});
            nodes[node].first_child = next;
        }
        node = next;
    }
    if (nodes[node].is_key) return;
    nodes[node].is_key = true;
    nodes[node].key = key;
}

// The node one byte further down the tree, or -1.
int TerminalDecoder::child(int node, uint8_t byte) const {
    for (int c = nodes[node].first_child; c >= 0; c = nodes[c].next_sibling)
        if (nodes[c].byte == byte) return c;
    return -1;
}

void TerminalDecoder::feed(std::string_view bytes) {
    held.append(bytes);
    quiet_ms = 0;
    decode(false);
}

void TerminalDecoder::idle(int ms) {
    quiet_ms += ms;
    // A paste whose end never comes (the terminal lost it) ends after a quiet spell,
    // so that the keyboard is not taken for ever.
    if (pasting) {
        if (quiet_ms < paste_quiet_ms) return;
        pasted.append(held, 0, longest_paste - std::min(longest_paste, pasted.size()));
        held.clear();
        finish_paste();
        return;
    }
    if (!held.empty() && quiet_ms >= escape_delay_ms) decode(true);
}

std::optional<InputEvent> TerminalDecoder::next() {
    if (ready.empty()) return std::nullopt;
    InputEvent event = std::move(ready.front());
    ready.pop_front();
    return event;
}

void TerminalDecoder::put_character(uint32_t code) {
    if (code == '\n' && options.line_feed_is_enter) code = '\r';
    if (auto key = terminal_decode_character(code)) ready.push_back(*key);
}

// Decodes what is held; with `flush`, nothing waits for more bytes.
void TerminalDecoder::decode(bool flush) {
    while (!held.empty()) {
        const auto lead = static_cast<uint8_t>(held[0]);
        size_t used = 1;
        if (pasting)
            used = decode_paste();
        else if (lead == escape)
            used = decode_escape(flush);
        else if (lead >= 0x80)
            used = decode_utf8(flush);
        else
            put_character(lead);
        if (used == 0) return;  // the rest may still come
        held.erase(0, used);
    }
}

// Decodes the escape sequence at the start of `held`; returns the bytes it took, or 0
// to wait for more.
size_t TerminalDecoder::decode_escape(bool flush) {
    const std::string_view s = held;
    flush = flush || s.size() >= longest_held;
    const bool control = s.size() >= 2 && s[1] == '[';

    // The older mouse report: ESC [ M and three bytes of button, column and row, each
    // offset by 32. No key sequence starts that way.
    if (control && s.size() >= 3 && s[2] == 'M') {
        if (s.size() < 6) return flush ? s.size() : 0;
        if (auto event = mouse_report(static_cast<uint8_t>(s[3]) - 32, static_cast<uint8_t>(s[4]) - 32,
                                      static_cast<uint8_t>(s[5]) - 32, false))
            ready.push_back(*event);
        return 6;
    }

    // The longest key sequence that begins what is held, and whether a longer one
    // could still grow out of all of it.
    const Node* best = nodes[0].is_key ? nodes.data() : nullptr;
    size_t best_length = 0;
    int node = 0;
    size_t depth = 0;
    while (depth < s.size()) {
        const int next = child(node, static_cast<uint8_t>(s[depth]));
        if (next < 0) break;
        node = next;
        ++depth;
        if (nodes[node].is_key) {
            best = &nodes[node];
            best_length = depth;
        }
    }
    const bool longer = depth == s.size() && nodes[node].first_child >= 0;
    if (longer && !flush) return 0;
    if (best) {
        ready.push_back(best->key);
        return best_length;
    }

    if (control) {
        const size_t length = control_sequence_length(s);
        if (length == std::string_view::npos) {
            if (!flush) return 0;
            // Cut off by the delay: a mouse report or key sequence split in transit,
            // never typed by hand. Dropped, so that its digits do not act as keys.
            if (s.size() > 2) return s.size();
        } else if (length > 0) {
            control_sequence(s.substr(0, length));
            return length;  // also the sequence of a key the editor has not
        }
    } else if (s.size() >= 2 && s[1] == 'O') {
        if (s.size() == 2 && !flush) return 0;
        if (s.size() >= 3) {
            const size_t length = ss3_length(s);
            if (length == std::string_view::npos) return flush ? s.size() : 0;
            if (s[length - 1] >= 0x40 && s[length - 1] <= 0x7E) {
                if (auto key = ss3_modified_key(s.substr(0, length))) ready.push_back(*key);
                return length;  // a key the editor has not
            }
        }
    } else if (s.size() == 1 && !flush) {
        return 0;
    } else if (s.size() >= 2 && s[1] >= 0x20 && s[1] <= 0x7E) {
        // Alt with a printable key: the terminal sends ESC before it.
        ready.push_back(PcKey{static_cast<uint8_t>(s[1]), 0, key_modifier::alt});
        return 2;
    }
    ready.push_back(PcKey{escape, 0});
    return 1;
}

// A whole control sequence: the start of a paste, a mouse report, a key with
// modifiers, or the terminal's answer about pixel reports; anything else is dropped.
void TerminalDecoder::control_sequence(std::string_view sequence) {
    if (sequence == paste_start) {
        pasting = true;
        pasted.clear();
    } else if (sequence.size() >= 3 && sequence[2] == '<') {
        auto event = sgr_mouse_report(sequence);
        if (event && pixels) event = pixel_cell(*event);
        if (event) ready.push_back(*event);
    } else if (auto mode = pixel_mode_answer(sequence)) {
        // 1 set, 3 set for good; 2 and 4 reset, 0 unknown to the terminal.
        pixels = *mode == 1 || *mode == 3;
    } else if (auto key = xterm_modified_key(sequence)) {
        ready.push_back(*key);
    }
}

void TerminalDecoder::set_cell_pixels(int width, int height) {
    const bool sensible = width > 0 && height > 0 && width <= 1000 && height <= 1000;
    cell_width = sensible ? width : 0;
    cell_height = sensible ? height : 0;
}

// A pixel report as the terminal cell it falls in and the half of it across and down;
// nothing while the cell's size is unknown. The report's pixels count from 1, as
// cells do, so the event holds them less one.
std::optional<MouseEvent> TerminalDecoder::pixel_cell(MouseEvent event) const {
    if (cell_width == 0 || cell_height == 0) return std::nullopt;
    const int x = event.column;
    const int y = event.row;
    event.column = static_cast<int16_t>(x / cell_width);
    event.row = static_cast<int16_t>(y / cell_height);
    event.half_across = static_cast<int8_t>(2 * (x % cell_width) / cell_width);
    event.half_down = static_cast<int8_t>(2 * (y % cell_height) / cell_height);
    return event;
}

// Takes pasted bytes up to the end of the paste, which then goes out as one event.
// Bytes that may begin the end marker wait for the next read.
size_t TerminalDecoder::decode_paste() {
    const size_t end = held.find(paste_end);
    const size_t take = end != std::string::npos ? end : held.size() - marker_start_at_end(held);
    pasted.append(held, 0, std::min(take, longest_paste - std::min(longest_paste, pasted.size())));
    if (end == std::string::npos) return take;
    finish_paste();
    return end + paste_end.size();
}

void TerminalDecoder::finish_paste() {
    pasting = false;
    ready.push_back(InputEvent::paste(std::move(pasted)));
    pasted.clear();
}

// Decodes the UTF-8 character at the start of `held`; a byte that begins none is dropped.
size_t TerminalDecoder::decode_utf8(bool flush) {
    const auto lead = static_cast<uint8_t>(held[0]);
    const size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
    if (length == 0 || lead >= 0xF8) return 1;
    if (held.size() < length) return flush ? held.size() : 0;
    uint32_t code = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) {
        const auto c = static_cast<uint8_t>(held[i]);
        if ((c & 0xC0) != 0x80) return i;  // broken off: the next byte starts afresh
        code = (code << 6) | (c & 0x3F);
    }
    put_character(code);
    return length;
}
