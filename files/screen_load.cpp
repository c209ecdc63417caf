// STUB: to be replaced by its implementation.
#include "files/screen_files.hpp"

void load_page() {}
int load_screen_file(int format, uint8_t*) { return format; }
int check_access_code(const uint8_t*) { return 0; }
