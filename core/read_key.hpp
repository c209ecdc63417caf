// read_key: the program's one way of waiting for a key. In editor mode (1) it shows
// the half-block cursor and the area markers in the cells while it waits.
#pragma once
#include "core/keys.hpp"

KeyCode read_key(int mode);
