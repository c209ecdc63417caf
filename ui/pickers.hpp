// The colour and symbol pickers.
#pragma once
#include <cstdint>

uint8_t pick_colour(const char* title, uint8_t initial);
uint8_t pick_symbol(const char* title);
