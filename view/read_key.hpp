// read_key: the program's one way of waiting for a key. In editor mode (1) it shows
// the half-block cursor and the area markers in the cells while it waits.
#pragma once
#include "console/console.hpp"
#include "console/keys.hpp"

KeyCode read_key(int mode);
// The main loop's wait, as read_key(1), that takes a mouse event or a paste as well
// as a key, and keys with Alt and Ctrl.
InputEvent read_editor_event();
// The key code of a PC key: its character, or 256 plus the scan code of an extended key.
KeyCode key_code_of(PcKey key);
// The key code with the modifiers that were held.
ModifiedKey modified_key_of(PcKey key);
