// File naming, format choice and the file selection dialog.
#pragma once
#include <cstdint>

struct FileEntry {
    uint8_t attribute = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    char name[13] = "";
    // The whole name, where it is longer than the 12 cells of the list.
    char full_name[81] = "";
};

void enter_new_filename(char* name);
void choose_file_format();
int list_directory(const char* mask, FileEntry* table);
void show_file_list(int first, int count);
void show_file_details(int row, int index);
char* file_selection(const char* title, char* name);
