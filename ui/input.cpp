// STUB: to be replaced by its implementation.
#include "ui/dialogs.hpp"

void input_line(int, char* buffer) { buffer[0] = 0; }
void input_number(int16_t* result) { *result = 0; }
void error_box(const char*) {}
