// Screen files: the four layouts, saving and loading a page, the access code.
#pragma once
#include <cstdint>

#include "core/state.hpp"

struct FileStream;

// The access code shared by all pages; a shorter code ends with 13 (or 10).
extern uint8_t access_code[16];

struct CompressedContent {
    uint8_t security = 0;
    uint8_t access_code[16] = {};
    int16_t header_length = 0;
    uint8_t header[2000] = {};
    uint8_t cells[4000] = {};
};

// The display name of a format ("Normal", ..., "Guess").
const char* format_name(int format);

void save_page();
void write_ansi_attribute(uint8_t attribute, FileStream* stream);
void load_page();
// Loads the current page's file in `format` into `cells` (which holds the page) and
// onto the page; returns the format used.
int load_screen_file(int format, uint8_t* cells);
int check_access_code(const uint8_t* code);

// Returns the access code to its start value (tests).
void screen_files_reset();
