// STUB: to be replaced by its implementation.
#include "files/file_selection.hpp"

void enter_new_filename(char*) {}
void choose_file_format() {}
int list_directory(const char*, FileEntry*) { return 0; }
void show_file_list(int, int) {}
void show_file_details(int, int) {}
char* file_selection(const char*, char* name) { return name; }
