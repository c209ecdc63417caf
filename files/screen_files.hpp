// Screen files: the four layouts, saving and loading a page, the access code.
#pragma once
#include <cstdint>
#include <string>

#include "model/file_format.hpp"
#include "model/state.hpp"

struct FileStream;

struct CompressedContent {
    uint8_t security = 0;
    uint8_t access_code[access_code_length] = {};
    int16_t header_length = 0;
    uint8_t header[header_size] = {};
    uint8_t cells[max_page_size] = {};
};

// Character and ANSI colour files never hold the codes a terminal or a text reader
// would act on (bell, backspace, tab, line feed, return, end of file, escape): such
// a cell is written as a space.
uint8_t ansi_text_character(uint8_t ch);

// PC colour number (bit 0 blue, bit 2 red) to ANSI colour digit (bit 0 red, bit 2
// blue); the same table maps a digit back.
extern const uint8_t ansi_colour_order[8];
// The percentage of a saving (column 9) or loading (column 10) window about the file
// `name`, shown only when it changed since `last_shown` (start it at -1 so that 0 is
// shown). It goes one row lower when a name of more than 27 characters has wrapped.
void show_progress(const char* name, int column, int percent, int& last_shown);
// The same for the current page's screen file.
void show_file_progress(int column, int percent, int& last_shown);

void save_page();
void write_ansi_attribute(uint8_t attribute, FileStream* stream);
void load_page();
// Loads the current page's file in `format` into `cells` (which holds the page) and
// onto the page; returns the format used.
FileFormat load_screen_file(FileFormat format, uint8_t* cells);
// Reads up to 16 keys, echoing '*', and returns true when they spell `code`.
bool check_access_code(const uint8_t* code);

// Returns the access code to its start value (tests).
void screen_files_reset();
