// File naming, the format menu and the file selection dialog: a listing of the
// mask's directory with the details of the highlighted file, a typed name (F1) and
// a new directory and extension to search (F2). None of them opens a file.
#include "files/file_selection.hpp"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/keys.hpp"
#include "model/file_format.hpp"
#include "model/state.hpp"
#include "platform/directory.hpp"
#include "ui/dialog_input.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

constexpr int table_size = 256;
constexpr int list_rows = 10;
constexpr int name_limit = FileName::max_length;
// The name and mask fields run from column 29 over the 30 cells that F1 and F2 clear.
constexpr int field_cells = 30;

// The listing of the open dialog; show_file_list and show_file_details read it.
FileEntry file_table[table_size];

struct ListView {
    int count = 0;  // entries listed, or -1 for a full table (which shows none)
    int list_top = 0;
    int list_row = 0;
    int drawn_row = 0;
    bool choose_entry = false;  // Enter takes the highlighted entry, not the name

    int entries() const { return std::max(count, 0); }
    int highlighted() const { return list_top + list_row < entries() ? list_top + list_row : -1; }
};

void upper_case(FileName& name) {
    for (char* text = name.data(); *text; ++text)
        if (*text >= 'a' && *text <= 'z') *text = static_cast<char>(*text - 32);
}

// The name without the drive and directory it was given with.
void reduce_to_file_name(FileName& name) {
    const PathParts parts = path_split(name.c_str());
    name = parts.name + parts.ext;
}

// Sets the mask to every file of the parts' directory with the given extension.
void build_mask(const PathParts& parts, const std::string& ext) {
    editor.mask = path_merge({parts.drive, parts.dir, "*", ext});
}

// A long name keeps its start and a long mask its end, so the field never spills
// over the frame and the rows below.
std::string field_text(const char* text, bool keep_end) {
    std::string s = text;
    if (static_cast<int>(s.size()) <= field_cells) return s;
    if (keep_end) return "~" + s.substr(s.size() - (field_cells - 1));
    return s.substr(0, field_cells - 1) + "~";
}

void rewrite_field(int row, const char* text, bool keep_end) {
    window_gotoxy(29, row);
    window_puts(std::string(field_cells, ' ').c_str());
    window_gotoxy(29, row);
    window_printf("%s", field_text(text, keep_end).c_str());
}

// Writes characters into interior cells, padded with blanks, leaving the attributes.
void write_cells(int col, int row, const char* text, int width) {
    const int n = static_cast<int>(std::strlen(text));
    for (int i = 0; i < width; ++i)
        window_cell(col + i, row).ch = static_cast<uint8_t>(i < n ? text[i] : ' ');
}

void clear_details() {
    for (int row = 4; row <= 7; ++row) write_cells(30, row, "", 10);
}

// Puts the highlight on entry i of the listing.
void place_on_entry(ListView& view, int i) {
    const int count = view.count;
    if (count <= 9) {
        view.list_top = 0;
        view.list_row = i;
    } else if (count - i >= list_rows) {
        view.list_top = i;
        view.list_row = 0;
    } else {
        view.list_top = count - list_rows;
        view.list_row = i - view.list_top;
    }
}

// The last entry named exactly like the dialog's name gets the highlight. Failing
// that, the first one that differs only in case, which is the file the file layer
// opens for the name: typed names are upper-cased, files on disk need not be.
void apply_positioning_rule(ListView& view, const char* name) {
    bool found = false;
    for (int i = 0; i < view.entries(); ++i) {
        if (std::strcmp(file_table[i].full_name.c_str(), name) == 0) {
            place_on_entry(view, i);
            found = true;
        }
    }
    for (int i = 0; !found && i < view.entries(); ++i) {
        if (strcasecmp(file_table[i].full_name.c_str(), name) == 0) {
            place_on_entry(view, i);
            found = true;
        }
    }
}

void relist(ListView& view, const char* name) {
    view.count = list_directory(editor.mask.c_str(), file_table);
    view.list_top = 0;
    view.list_row = 0;
    apply_positioning_rule(view, name);
}

void draw_dialog(const char* name) {
    const std::string rule(14, '\xCD');
    const std::string top = "\xC9" + rule + "\xBB";
    const std::string bottom = "\xC8" + rule + "\xBC";
    const std::string side = "\xBA" + std::string(14, ' ') + "\xBA\n";
    window_printf("%s Currently : %s\n", top.c_str(), field_text(name, false).c_str());
    window_printf("\xBA              \xBA Directory : %s\n", field_text(editor.mask.c_str(), true).c_str());
    window_puts("\n                 File length:\n");
    window_puts("                 Attribute  :\n");
    window_puts("                 Time       :\n");
    window_puts("                 Date       :\n");
    window_gotoxy(0, 3);
    for (int i = 0; i < 9; ++i) window_puts(side.c_str());
    window_puts((bottom + " F1 : New file\n").c_str());
    window_puts("                 F2 : Change directory\n");
}

// F1: a typed name, kept without its drive and directory.
void take_new_name(ListView& view, FileName& name) {
    view.choose_entry = false;
    enter_new_filename(name);
    reduce_to_file_name(name);
    rewrite_field(1, name.c_str(), false);
    apply_positioning_rule(view, name.c_str());
    show_file_list(view.list_top, view.count);
}

// F2: a new mask. Only its drive, directory and extension count; the name part
// always becomes "*".
void take_new_mask(ListView& view, const char* name) {
    open_window(20, 10, 40, 4, ui_colour(UiSlot::new_mask), framed_window, nullptr);
    window_puts("\n Enter new mask: ");
    input_line(name_limit, editor.mask.data());
    close_window();
    upper_case(editor.mask);
    const PathParts parts = path_split(editor.mask.c_str());
    build_mask(parts, parts.ext.empty() ? ".*" : parts.ext);
    rewrite_field(2, editor.mask.c_str(), true);
    relist(view, name);
    for (int row = 2; row <= 11; ++row) write_cells(1, row, "", 14);
    show_file_list(view.list_top, view.count);
}

void move_up(ListView& view) {
    view.choose_entry = true;
    if (--view.list_row == -1) {
        view.list_row = 0;
        if (view.list_top != 0) --view.list_top;
        show_file_list(view.list_top, view.count);
    }
}

// The highlight never passes the last entry, and stays on row 0 of an empty list.
void move_down(ListView& view) {
    view.choose_entry = true;
    ++view.list_row;
    if (view.list_row >= view.entries()) {
        --view.list_row;
    } else if (view.list_row == list_rows) {
        view.list_row = list_rows - 1;
        if (view.list_top + 1 != view.count - 9) ++view.list_top;
        show_file_list(view.list_top, view.count);
    }
}

// The next key the list takes. A click on a listed name highlights it and is Enter;
// a click outside the window is Escape.
KeyCode file_list_key(ListView& view) {
    for (;;) {
        const DialogInput input = read_dialog_input();
        if (input.kind == DialogInput::Kind::outside) return key::escape;
        if (input.kind == DialogInput::Kind::click) {
            const int row = input.row - 2;
            if (input.col < 1 || input.col > 14 || row < 0 || row >= list_rows ||
                view.list_top + row >= view.entries())
                continue;
            view.list_row = row;
            view.choose_entry = true;
            return key::enter;
        }
        const KeyCode key = input.key;
        if (key == key::up || key == key::down || key == key::enter || key == key::escape || key == key::f1 ||
            key == key::f2)
            return key;
    }
}

// Enter: the chosen name in the mask's directory. A result that would not fit the
// 80 characters of the name gives back the name as the dialog was given it.
void take_choice(const ListView& view, FileName& name, const FileName& given) {
    const PathParts mask_parts = path_split(editor.mask.c_str());
    const int index = view.highlighted();
    const std::string file =
        (view.choose_entry && index >= 0) ? file_table[index].full_name.c_str() : name.c_str();
    const std::string chosen = path_merge({mask_parts.drive, mask_parts.dir, "", ""}) + file;
    if (static_cast<int>(chosen.size()) <= name_limit)
        name = chosen;
    else
        name = given;
}

}  // namespace

void enter_new_filename(FileName& name) {
    open_window(10, 10, 60, 5, ui_colour(UiSlot::new_file_name), framed_window, nullptr);
    window_puts("\n  Enter new filename (80 characters maximum)\n  :");
    input_line(name_limit, name.data());
    close_window();
    upper_case(name);
}

void choose_file_format() {
    FileFormat& format = current_page_record().file_format;
    const FormatInfo* current = format_info(format);
    const uint8_t initial = current && current->in_format_menu ? current->letter : 'G';
    open_window(20, 9, 40, 8, ui_colour(UiSlot::file_format), framed_window, nullptr);
    bool first = true;
    for (const FormatInfo& layout : format_infos()) {
        if (!layout.in_format_menu) continue;
        window_printf("%s%c. %s\n", first ? "\n  Select format:   " : "                   ", layout.letter,
                      layout.menu_label);
        first = false;
    }
    window_puts("                 ESC. Return to editor");
    const char* letters = format_menu_letters();
    const FormatInfo* chosen = format_of_letter(
        menu_choice(letters, 17, 1, 1, static_cast<int>(std::strlen(letters)), 18, initial, false));
    format = chosen ? chosen->format : format_guess;  // Escape too sets Guess
    close_window();
}

int list_directory(const char* mask, FileEntry* table) {
    int count = 0;
    for (const DirectoryMatch& match : directory_search(mask)) {
        // A name the 80-character buffers cannot hold could not be opened again.
        if (match.name.size() > name_limit) continue;
        FileEntry& entry = table[count];
        std::memset(entry.name, ' ', 12);
        entry.name[12] = 0;
        if (match.name.size() <= 12) {
            std::memcpy(entry.name, match.name.c_str(), match.name.size() + 1);
        } else {
            std::memcpy(entry.name, match.name.data(), 11);
            entry.name[11] = '~';
        }
        entry.full_name = match.name;
        entry.attribute = match.attribute;
        entry.time = match.time;
        entry.date = match.date;
        entry.size = match.size;
        if (++count == table_size) return -1;
    }
    return count;
}

void show_file_list(int first, int count) {
    const int shown = std::min(count - first, list_rows);
    for (int k = 0; k < shown; ++k)
        for (int c = 0; c < 13; ++c)
            window_cell(2 + c, k + 2).ch = static_cast<uint8_t>(file_table[first + k].name[c]);
}

void show_file_details(int row, int index) {
    for (int col = 1; col <= 14; ++col) {
        Cell& cell = window_cell(col, row + 2);
        cell.attr = static_cast<uint8_t>((cell.attr << 4) | (cell.attr >> 4));
    }
    if (index == -1) return;
    const FileEntry& entry = file_table[index];
    char text[32];
    std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(entry.size));
    write_cells(30, 4, text, 10);
    for (int bit = 0; bit < 6; ++bit)
        window_cell(30 + bit, 5).ch =
            static_cast<uint8_t>((entry.attribute >> bit) & 1 ? "RHSLDA"[bit] : ' ');
    std::snprintf(text, sizeof text, "%-2d:%-2d:%-2d", entry.time >> 11, (entry.time >> 5) & 63,
                  (entry.time & 31) * 2);
    write_cells(30, 6, text, 8);
    std::snprintf(text, sizeof text, "%-2d/%-2d/%4d", entry.date & 31, (entry.date >> 5) & 15,
                  (entry.date >> 9) + 1980);
    write_cells(30, 7, text, 10);
}

FileName& file_selection(const char* title, FileName& name) {
    const FileName given = name;
    const PathParts parts = path_split(name.c_str());
    build_mask(parts, ".*");
    name = parts.name + parts.ext;

    open_window(10, 5, 60, 15, ui_colour(UiSlot::file_selection), framed_window, title);
    draw_dialog(name.c_str());
    ListView view;
    relist(view, name.c_str());
    view.drawn_row = view.list_row;
    show_file_list(view.list_top, view.count);

    for (;;) {
        const int index = view.highlighted();
        show_file_details(view.list_row, index);
        // A row without an entry must not keep showing another file's details.
        if (index == -1) clear_details();
        const KeyCode key = file_list_key(view);
        switch (key) {
            case key::f1: take_new_name(view, name); break;
            case key::f2: take_new_mask(view, name.c_str()); break;
            case key::escape:
                close_window();
                name = given;
                return name;
            case key::up: move_up(view); break;
            case key::down: move_down(view); break;
            default: break;
        }
        show_file_details(view.drawn_row, -1);
        view.drawn_row = view.list_row;
        if (key == key::enter) break;
    }
    take_choice(view, name, given);
    close_window();
    return name;
}
