// What the editor shows of each screen file layout: its name, its letter and line in
// the format menu, and its file-name extension. The help panel, the format menu and
// the saving and loading windows read this; how each layout is read and written is
// the matching row of files/formats.cpp.
#pragma once
#include <span>

#include "model/state.hpp"

struct FormatInfo {
    FileFormat format;
    const char* name;        // as the help panel and the loading window show it
    char letter;             // its letter in the format menu, or 0
    const char* menu_label;  // its text in the format menu, or nullptr
    bool in_format_menu;     // the format menu ('f') offers it
    const char* extension;   // with its dot
};

// Every layout, MORVEX's own five first, in the order of the format menu.
std::span<const FormatInfo> format_infos();
// The entry of a format; nullptr for a value no layout has.
const FormatInfo* format_info(FileFormat format);
// The display name of a format; a value that names no layout is "Guess".
const char* format_name(FileFormat format);
// The letters of the format menu, in its order ("NCTAG").
const char* format_menu_letters();
// The layout the format menu offers under `letter` (either case); nullptr for none.
const FormatInfo* format_of_letter(int letter);
