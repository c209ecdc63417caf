// Key codes: the character code of an ordinary key, 256 plus the scan code of an
// extended key.
#pragma once
#include <cstdint>

using KeyCode = uint16_t;

namespace key {
constexpr KeyCode backspace = 8;
constexpr KeyCode tab = 9;
constexpr KeyCode line_feed = 10;  // Ctrl-Enter
constexpr KeyCode enter = 13;
constexpr KeyCode escape = 27;
constexpr KeyCode space = 32;
constexpr KeyCode f1 = 315;
constexpr KeyCode f2 = 316;
constexpr KeyCode f3 = 317;
constexpr KeyCode f4 = 318;
constexpr KeyCode f5 = 319;
constexpr KeyCode f6 = 320;
constexpr KeyCode f7 = 321;
constexpr KeyCode home = 327;
constexpr KeyCode up = 328;
constexpr KeyCode page_up = 329;
constexpr KeyCode left = 331;
constexpr KeyCode right = 333;
constexpr KeyCode end = 335;
constexpr KeyCode down = 336;
constexpr KeyCode page_down = 337;
constexpr KeyCode insert = 338;
constexpr KeyCode del = 339;
}  // namespace key
