// What the dialogs that take clicks read: a key, as read_key gives it, or a left
// press on the top window's interior or outside the window.
#pragma once
#include "console/keys.hpp"

struct DialogInput {
    enum class Kind : uint8_t { key, click, outside };
    Kind kind = Kind::key;
    KeyCode key = 0;
    int col = 0, row = 0;  // the interior cell of a click
};

// Waits for a key or a left press. Other mouse events, and presses on the frame,
// are passed over.
DialogInput read_dialog_input();
