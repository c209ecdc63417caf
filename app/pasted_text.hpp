// What the terminal pasted while the editor itself read the keys: kept whole, never
// typed as keys, until something that places pasted art takes it.
#pragma once
#include <string>
#include <string_view>

// Keeps the bytes of a paste, in place of any kept before.
void keep_pasted_bytes(std::string_view bytes);
// The bytes of the last paste, which are then no longer kept; empty when there are none.
std::string take_pasted_bytes();
