// The PC keyboard's scan codes, written once: the editor's key codes, the terminal
// console's decoder and the scripted console's key names are all derived from them.
// A key code is the character code of an ordinary key, 256 plus the scan code of an
// extended key. A modified key is a key code with Shift, Alt and Ctrl above it.
#pragma once
#include <cstdint>
#include <string_view>

using KeyCode = uint16_t;

namespace scan {
constexpr uint8_t ctrl_at = 3;  // Ctrl-@ (character 0 on the PC)
constexpr uint8_t back_tab = 15;
constexpr uint8_t home = 71;
constexpr uint8_t up = 72;
constexpr uint8_t page_up = 73;
constexpr uint8_t left = 75;
constexpr uint8_t right = 77;
constexpr uint8_t end = 79;
constexpr uint8_t down = 80;
constexpr uint8_t page_down = 81;
constexpr uint8_t insert = 82;
constexpr uint8_t del = 83;
// F1-F12, Shift-F1-F12 and Ctrl-F1-F12: F11 and F12 sit apart from F1-F10.
constexpr uint8_t function[3][12] = {
    {59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 133, 134},
    {84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 135, 136},
    {94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 137, 138},
};
constexpr uint8_t f(int n) { return function[0][n - 1]; }
}  // namespace scan

// A key code with the modifiers that were held, as tmux widens its key codes: the key
// code in the low 16 bits, Shift, Alt and Ctrl in the three above (the console's
// key_modifier bits moved up by 16).
using ModifiedKey = uint32_t;
constexpr int modifier_shift_bits = 16;

// The names of the modifiers in front of a key or mouse name ("Shift-F1", "Alt-.").
struct NamedModifier {
    std::string_view prefix;
    uint8_t bit;  // key_modifier
};
constexpr NamedModifier named_modifiers[] = {{"Shift-", 1}, {"Alt-", 2}, {"Ctrl-", 4}};

// The extended keys by name, for the scripted console and the tests.
struct NamedScan {
    std::string_view name;
    uint8_t scan;
};
constexpr NamedScan named_scans[] = {
    {"F1", scan::f(1)},     {"F2", scan::f(2)},   {"F3", scan::f(3)},          {"F4", scan::f(4)},
    {"F5", scan::f(5)},     {"F6", scan::f(6)},   {"F7", scan::f(7)},          {"F8", scan::f(8)},
    {"F9", scan::f(9)},     {"F10", scan::f(10)}, {"F11", scan::f(11)},        {"F12", scan::f(12)},
    {"Home", scan::home},   {"Up", scan::up},     {"PgUp", scan::page_up},     {"Left", scan::left},
    {"Right", scan::right}, {"End", scan::end},   {"Down", scan::down},        {"PgDn", scan::page_down},
    {"Ins", scan::insert},  {"Del", scan::del},   {"BackTab", scan::back_tab},
};

namespace key {
constexpr KeyCode extended(uint8_t scan_code) { return static_cast<KeyCode>(256 + scan_code); }
constexpr KeyCode backspace = 8;
constexpr KeyCode tab = 9;
constexpr KeyCode line_feed = 10;  // Ctrl-Enter
constexpr KeyCode enter = 13;
constexpr KeyCode escape = 27;
constexpr KeyCode space = 32;
constexpr KeyCode f1 = extended(scan::f(1));
constexpr KeyCode f2 = extended(scan::f(2));
constexpr KeyCode f3 = extended(scan::f(3));
constexpr KeyCode f4 = extended(scan::f(4));
constexpr KeyCode f5 = extended(scan::f(5));
constexpr KeyCode f6 = extended(scan::f(6));
constexpr KeyCode f7 = extended(scan::f(7));
constexpr KeyCode home = extended(scan::home);
constexpr KeyCode up = extended(scan::up);
constexpr KeyCode page_up = extended(scan::page_up);
constexpr KeyCode left = extended(scan::left);
constexpr KeyCode right = extended(scan::right);
constexpr KeyCode end = extended(scan::end);
constexpr KeyCode down = extended(scan::down);
constexpr KeyCode page_down = extended(scan::page_down);
constexpr KeyCode insert = extended(scan::insert);
constexpr KeyCode del = extended(scan::del);

// The keys with modifiers that the editor gives a meaning of its own.
constexpr ModifiedKey shift = 1u << modifier_shift_bits, alt = 2u << modifier_shift_bits,
                      ctrl = 4u << modifier_shift_bits;
constexpr ModifiedKey with_alt(char c) { return static_cast<ModifiedKey>(static_cast<uint8_t>(c)) | alt; }
// Shift-F1 to Shift-F12 come with the PC's own scan codes (Shift-F1 is 84).
constexpr ModifiedKey shift_f(int n) { return extended(scan::function[1][n - 1]) | shift; }
constexpr ModifiedKey alt_comma = with_alt(',');
constexpr ModifiedKey alt_period = with_alt('.');
// Ctrl-PgUp and Ctrl-PgDn move the view by its rows (PgUp and PgDn are diagonals).
constexpr ModifiedKey ctrl_page_up = extended(scan::page_up) | ctrl;
constexpr ModifiedKey ctrl_page_down = extended(scan::page_down) | ctrl;
}  // namespace key
static_assert(key::f1 == 315 && key::up == 328 && key::del == 339);
