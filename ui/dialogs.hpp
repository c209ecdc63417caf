// Dialog primitives: letter menus, text and number entry, and the error box.
#pragma once
#include <cstdint>

int menu_choice(const char* letters, int x0, int y0, int columns, int rows, int entry_width, uint8_t initial,
                bool case_sensitive);
void input_line(int max_len, char* buffer);
// A field that starts with the text already in `buffer` (shown, and taken back by
// Backspace). Enter keeps the text and returns true; Escape returns false. Control
// codes are not typed into it.
bool input_edit_line(int max_len, char* buffer);
void input_number(int16_t* result);
void error_box(const char* message);
