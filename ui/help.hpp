// The settings panel with its help-file viewer (F1), and the information panel ('i')
// that describes the cell under the cursor.
#pragma once
#include <string>
#include <vector>

struct FileStream;

constexpr int help_max_lines = 321;
constexpr int help_line_bytes = 60;  // a read buffer: at most 58 characters stay
constexpr int help_rows_shown = 18;

// The help text as the viewer holds it. The line count and the section starts are
// clamped on reading, so every line the viewer shows lies inside `lines`.
struct HelpText {
    int line_count = 0;           // 0..help_max_lines
    int section_starts[10] = {};  // 0..line_count - 1 (0 without lines)
    char lines[help_max_lines][help_line_bytes] = {};
};

// Reads the line count, the ten section starts and the text lines from an open help
// file. Returns false when the eleven numbers are not all there.
bool read_help_text(FileStream* file, HelpText& text);
// Where help.txt is looked for, in order: the current directory, beside the program,
// then ../share/morvex/ beside the program.
std::vector<std::string> help_file_places();
// Opens the first help.txt of help_file_places(). nullptr with errno set when none
// can be opened.
FileStream* open_help_file();
// Writes a text line into an interior row of the top window, blanked up to column 59.
void show_help_line(const char* text, int row);
// Pages through a help text in its own window until Escape.
void help_file_viewer(const HelpText& text);

void show_help();
void show_information();
