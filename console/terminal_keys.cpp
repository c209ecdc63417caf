// The key table of the terminal console and the extra key sequences it teaches
// ncurses. Extended keys give character 0 and the PC scan code.
#include "console/terminal_keys.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>

#include <array>

#include "console/cp437.hpp"
#include "core/keys.hpp"

namespace {

struct CursesKey {
    int curses;
    PcKey pc;
};

constexpr PcKey extended(int scan) { return PcKey{0, static_cast<uint8_t>(scan)}; }

// Shifted cursor keys give the plain key's scan code, as on the PC. The function keys
// run F1-F12, then (xterm's numbering) Shift-F1-F12 as F13-F24 and Ctrl-F1-F12 as F25-F36.
constexpr CursesKey named_keys[] = {
    {KEY_UP, extended(scan::up)},
    {KEY_SR, extended(scan::up)},
    {KEY_DOWN, extended(scan::down)},
    {KEY_SF, extended(scan::down)},
    {KEY_LEFT, extended(scan::left)},
    {KEY_SLEFT, extended(scan::left)},
    {KEY_RIGHT, extended(scan::right)},
    {KEY_SRIGHT, extended(scan::right)},
    {KEY_HOME, extended(scan::home)},
    {KEY_A1, extended(scan::home)},
    {KEY_FIND, extended(scan::home)},
    {KEY_SHOME, extended(scan::home)},
    {KEY_END, extended(scan::end)},
    {KEY_C1, extended(scan::end)},
    {KEY_SELECT, extended(scan::end)},
    {KEY_LL, extended(scan::end)},
    {KEY_SEND, extended(scan::end)},
    {KEY_PPAGE, extended(scan::page_up)},
    {KEY_A3, extended(scan::page_up)},
    {KEY_SPREVIOUS, extended(scan::page_up)},
    {KEY_NPAGE, extended(scan::page_down)},
    {KEY_C3, extended(scan::page_down)},
    {KEY_SNEXT, extended(scan::page_down)},
    {KEY_IC, extended(scan::insert)},
    {KEY_SIC, extended(scan::insert)},
    {KEY_DC, extended(scan::del)},
    {KEY_SDC, extended(scan::del)},
    {KEY_BTAB, extended(scan::back_tab)},
    {KEY_BACKSPACE, {8, 0}},
    {KEY_ENTER, {13, 0}},
};

constexpr auto build_key_table() {
    std::array<CursesKey, std::size(named_keys) + 36> table{};
    size_t n = 0;
    for (const auto& k : named_keys) table[n++] = k;
    for (int group = 0; group < 3; ++group)
        for (int i = 0; i < 12; ++i)
            table[n++] = {KEY_F(1 + group * 12 + i), extended(scan::function[group][i])};
    return table;
}

constexpr auto key_table = build_key_table();

std::optional<PcKey> decode_character(uint32_t c) {
    if (c == 127) return PcKey{8, 0};            // most terminals send DEL for Backspace
    if (c == 0) return extended(scan::ctrl_at);  // Ctrl-@, as the PC gives it
    if (c < 128) return PcKey{static_cast<uint8_t>(c), 0};
    int code = cp437_from_unicode(static_cast<char32_t>(c));
    if (code < 0) return std::nullopt;
    return PcKey{static_cast<uint8_t>(code), 0};
}

struct Sequence {
    const char* bytes;
    int curses;
};

// What terminals send, in normal and application cursor mode, under the names that
// matter here: xterm, tmux and screen, rxvt and the Linux console.
const Sequence extra_sequences[] = {
    {"\033[A", KEY_UP},      {"\033OA", KEY_UP},     {"\033[B", KEY_DOWN},    {"\033OB", KEY_DOWN},
    {"\033[C", KEY_RIGHT},   {"\033OC", KEY_RIGHT},  {"\033[D", KEY_LEFT},    {"\033OD", KEY_LEFT},
    {"\033[H", KEY_HOME},    {"\033OH", KEY_HOME},   {"\033[1~", KEY_HOME},   {"\033[7~", KEY_HOME},
    {"\033[F", KEY_END},     {"\033OF", KEY_END},    {"\033[4~", KEY_END},    {"\033[8~", KEY_END},
    {"\033[5~", KEY_PPAGE},  {"\033[6~", KEY_NPAGE}, {"\033[2~", KEY_IC},     {"\033[3~", KEY_DC},
    {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},    {"\033OS", KEY_F(4)},
    {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)},  {"\033[14~", KEY_F(4)},
    {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},  {"\033[[C", KEY_F(3)},   {"\033[[D", KEY_F(4)},
    {"\033[[E", KEY_F(5)},   {"\033[15~", KEY_F(5)}, {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)},
    {"\033[19~", KEY_F(8)},  {"\033[20~", KEY_F(9)}, {"\033[21~", KEY_F(10)}, {"\033[23~", KEY_F(11)},
    {"\033[24~", KEY_F(12)}, {"\033OM", KEY_ENTER},  {"\033[Z", KEY_BTAB},
};

}  // namespace

std::optional<PcKey> terminal_decode_key(bool function_key, uint32_t code) {
    if (!function_key) return decode_character(code);
    for (const auto& k : key_table)
        if (static_cast<uint32_t>(k.curses) == code) return k.pc;
    return std::nullopt;
}

void terminal_define_extra_keys() {
    for (const auto& s : extra_sequences)
        if (key_defined(s.bytes) == 0) define_key(s.bytes, s.curses);
}
