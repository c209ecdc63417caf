// File naming, format choice and the file selection dialog.
#pragma once
#include <cstdint>

#include "model/file_name.hpp"

struct FileEntry {
    uint8_t attribute = 0;
    uint16_t time = 0;
    uint16_t date = 0;
    uint32_t size = 0;
    // The 13 cells the list shows: the name, its terminator, blanks, and a 0 at the
    // end. A name longer than 12 shows its first 11 characters and '~'.
    char name[13] = "";
    // The whole name, which choosing the entry gives back.
    FileName full_name;
};

// Asks for a new name (up to 80 characters) and upper-cases it into `name`.
void enter_new_filename(FileName& name);
// Sets the current page's format from a five-line menu; Escape sets Guess.
void choose_file_format();
// Fills `table` (256 entries) with the ordinary files that `mask` matches, sorted by
// name. Returns the count, or -1 when the table filled up.
int list_directory(const char* mask, FileEntry* table);
// Writes the names of up to ten listed entries, from entry `first` on, into the list.
void show_file_list(int first, int count);
// Toggles the highlight on list row `row`; when `index` is not -1, also shows that
// entry's size, attributes, time and date.
void show_file_details(int row, int index);
// The file selection dialog. `name` is read on entry and rewritten with the chosen
// name, directory included; Escape leaves it as it was given.
FileName& file_selection(const char* title, FileName& name);
