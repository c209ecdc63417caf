// The symbol toolbox and palette files.
#pragma once
#include <cstddef>
#include <cstdint>

void symbol_toolbox();
void change_palette_slot();
void save_palette();
void load_palette();

// The reader behind load_palette, on the bytes of a palette file (also for the
// fuzzer): 35 symbol and colour pairs; missing bytes read as 255.
void read_palette_data(const uint8_t* data, size_t size);
