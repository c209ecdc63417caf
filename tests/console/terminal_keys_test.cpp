// The key table of the terminal console, without a terminal: curses key codes and
// typed characters to PC character and scan codes.
#include "console/terminal_keys.hpp"

#include <curses.h>
#include <gtest/gtest.h>

namespace {

struct KeyCase {
    bool function_key;
    uint32_t code;
    std::optional<PcKey> key;
};

constexpr PcKey ext(int scan) { return PcKey{0, static_cast<uint8_t>(scan)}; }
constexpr PcKey chr(int ch) { return PcKey{static_cast<uint8_t>(ch), 0}; }

TEST(TerminalKeys, CursesKeysAndCharactersBecomePcKeys) {
    const KeyCase cases[] = {
        {true, KEY_UP, ext(72)},
        {true, KEY_DOWN, ext(80)},
        {true, KEY_LEFT, ext(75)},
        {true, KEY_RIGHT, ext(77)},
        {true, KEY_SR, ext(72)},
        {true, KEY_SRIGHT, ext(77)},
        {true, KEY_HOME, ext(71)},
        {true, KEY_A1, ext(71)},
        {true, KEY_FIND, ext(71)},
        {true, KEY_END, ext(79)},
        {true, KEY_C1, ext(79)},
        {true, KEY_SELECT, ext(79)},
        {true, KEY_LL, ext(79)},
        {true, KEY_PPAGE, ext(73)},
        {true, KEY_A3, ext(73)},
        {true, KEY_NPAGE, ext(81)},
        {true, KEY_C3, ext(81)},
        {true, KEY_IC, ext(82)},
        {true, KEY_DC, ext(83)},
        {true, KEY_F(1), ext(59)},
        {true, KEY_F(7), ext(65)},
        {true, KEY_F(10), ext(68)},
        {true, KEY_F(11), ext(133)},
        {true, KEY_F(12), ext(134)},
        {true, KEY_F(13), ext(84)},
        {true, KEY_F(24), ext(136)},
        {true, KEY_F(25), ext(94)},
        {true, KEY_BTAB, ext(15)},
        {true, KEY_BACKSPACE, chr(8)},
        {true, KEY_ENTER, chr(13)},
        {true, KEY_MOUSE, std::nullopt},
        {true, KEY_F(37), std::nullopt},
        {true, KEY_B2, std::nullopt},
        {false, 13, chr(13)},
        {false, 10, chr(10)},
        {false, 8, chr(8)},
        {false, 127, chr(8)},
        {false, 9, chr(9)},
        {false, 27, chr(27)},
        {false, 1, chr(1)},
        {false, 3, chr(3)},
        {false, 26, chr(26)},
        {false, 0, ext(3)},
        {false, 'a', chr('a')},
        {false, '~', chr('~')},
        {false, 0xE9, chr(130)},
        {false, 0x2591, chr(0xB0)},
        {false, 0x00A0, chr(0xFF)},
        {false, 0x20AC, std::nullopt},
        {false, 0x80, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.function_key ? "curses key " : "character ") << c.code);
        const auto key = terminal_decode_key(c.function_key, c.code);
        ASSERT_EQ(key.has_value(), c.key.has_value());
        if (!key) continue;
        EXPECT_EQ(key->ch, c.key->ch);
        EXPECT_EQ(key->scan, c.key->scan);
    }
}

// The codes read_key turns them into: character, or 256 + scan code.
TEST(TerminalKeys, EveryExtendedKeyOfTheEditorHasACursesKey) {
    const std::pair<int, int> editor_keys[] = {
        {KEY_F(1), 315}, {KEY_F(2), 316},  {KEY_F(3), 317}, {KEY_F(4), 318}, {KEY_F(5), 319},
        {KEY_F(6), 320}, {KEY_F(7), 321},  {KEY_HOME, 327}, {KEY_UP, 328},   {KEY_PPAGE, 329},
        {KEY_LEFT, 331}, {KEY_RIGHT, 333}, {KEY_END, 335},  {KEY_DOWN, 336}, {KEY_NPAGE, 337},
        {KEY_IC, 338},   {KEY_DC, 339},
    };
    for (const auto& [curses, code] : editor_keys) {
        const auto key = terminal_decode_key(true, static_cast<uint32_t>(curses));
        ASSERT_TRUE(key);
        EXPECT_EQ(key->ch, 0);
        EXPECT_EQ(256 + key->scan, code) << curses;
    }
}

}  // namespace
