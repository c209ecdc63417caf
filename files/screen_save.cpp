// STUB: to be replaced by its implementation.
#include "files/screen_files.hpp"

uint8_t access_code[16];
const char* format_name(int) { return "Normal"; }
void save_page() {}
void write_ansi_attribute(uint8_t, FileStream*) {}
void screen_files_reset() {}
