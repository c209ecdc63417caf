// The settings panel (F1) with its help-file viewer, and the information panel ('i').
// The help file is read afresh at every opening; its numbers are clamped so that no
// file, however odd, makes the viewer look outside the lines it holds.
#include "ui/help.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "model/file_format.hpp"
#include "model/sauce.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"
#include "view/read_key.hpp"

namespace {

const char* on_off(bool on) { return on ? "On" : "Off"; }

// The line style as the toolbox shows it: the crossing glyph of each weight pair.
const char* line_draw_name(uint8_t mode) {
    switch (mode) {
        case 0: return "Off";
        case 1: return "\xC5";
        case 2: return "\xD7";
        case 3: return "\xD8";
        case 4: return "\xCE";
        default: return "Erase";
    }
}

const char* half_block_name(uint8_t mode) {
    if (mode == 0) return "Off";
    return mode == 1 ? "\xDC" : "\xDD";
}

// The directory of the running program, from /proc/self/exe; empty when unknown.
std::string program_directory() {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return {};
    path[length] = 0;
    char* slash = std::strrchr(path, '/');
    if (!slash) return {};
    *slash = 0;
    return path;
}

void show_settings() {
    const bool erasing = editor.erase_flag == 1;
    // While erasing, show what the user will draw with again once erasing ends.
    const uint8_t symbol = erasing ? editor.erase_saved_symbol : editor.symbol;
    const uint8_t colour = erasing ? editor.erase_saved_colour : editor.colour;
    const int page = editor.current_page;

    window_printf("\n  Symbol      : ' ' or %02x (hex) or %i\n", symbol, symbol);
    window_cell(17, 1).ch = symbol;
    window_printf("  Colour      : %02x\n", colour);
    window_cell(16, 2).attr = colour;
    window_cell(17, 2).attr = colour;
    window_printf("  Draw flag   : %s\n", on_off(editor.draw_flag == 1));
    window_printf("  Erase flag  : %s\n", on_off(erasing));
    window_printf("  Paint flag  : %s\n", paint_flag_name(editor.paint_flag));
    window_printf("  Screen mode : %c0 column colour\n", editor.text_mode == 3 ? '8' : '4');
    window_printf("  Filename    : %s\n", page_record(page).file_name.c_str());
    window_printf("  File format : %s\n", format_name(page_record(page).file_format));
    window_printf("  Line draw   : %s\n", line_draw_name(editor.line_draw_mode));
    char copy_page[8] = "Off";
    if (editor.copy_page != -1) std::snprintf(copy_page, sizeof copy_page, "%i", editor.copy_page);
    window_printf("  Page copy   : %s\n", copy_page);
    window_printf("  Half block  : %s\n", half_block_name(editor.half_block_mode));
    window_printf("  Flashing    : %s\n", on_off(editor.bright_backgrounds == 0));
    window_puts("  Press H for furthur help\n");
}

void draw_help_page(const HelpText& text, int first) {
    window_gotoxy(0, 0);
    for (int i = 0; i < help_rows_shown; ++i) {
        const int line = first + i;
        show_help_line(line < text.line_count ? text.lines[line] : "", i);
    }
}

// Opens, reads and closes help.txt; reports a failure in the error box. A read that
// failed with a device error and was given up shows that error, not a format fault.
bool load_help_text(HelpText& text) {
    FileStream* file = open_help_file();
    if (!file) {
        error_box(file_error_message(errno));
        return false;
    }
    const bool complete = read_help_text(file, text);
    if (const int error_number = file_close(file)) {
        error_box(file_error_message(error_number));
        return false;
    }
    if (!complete) error_box("Bad help file");
    return complete;
}

}  // namespace

bool read_help_text(FileStream* file, HelpText& text) {
    int numbers[11];
    for (int& number : numbers)
        if (file_scan_int(file, &number) != 1) return false;

    text.line_count = std::clamp(numbers[0], 0, help_max_lines);
    const int last_line = std::max(text.line_count - 1, 0);
    for (int s = 0; s < 10; ++s) text.section_starts[s] = std::clamp(numbers[s + 1], 0, last_line);

    // Line 0 is what follows the eleventh number on its line, normally nothing.
    for (int i = 0; i < text.line_count; ++i) {
        char* line = text.lines[i];
        if (!file_gets(line, help_line_bytes, file)) {
            line[0] = 0;
            continue;
        }
        // The last character read goes, which in a well-formed file is the newline.
        const size_t length = std::strlen(line);
        if (length > 0) line[length - 1] = 0;
    }
    return true;
}

std::vector<std::string> help_file_places() {
    std::vector<std::string> places{"help.txt"};
    const std::string directory = program_directory();
    if (directory.empty()) return places;
    places.push_back(directory + "/help.txt");
    // An installed program sits in PREFIX/bin with its help in PREFIX/share/morvex.
    const size_t slash = directory.rfind('/');
    const std::string prefix = slash == std::string::npos ? directory + "/.." : directory.substr(0, slash);
    places.push_back(prefix + "/share/morvex/help.txt");
    return places;
}

// A place that exists but cannot be read ends the search with its error, rather than
// quietly showing some other help file.
FileStream* open_help_file() {
    int first_error = 0;
    for (const std::string& place : help_file_places()) {
        FileStream* file = file_open(place.c_str(), "rt", FileKind::regular_or_character_device);
        if (file) return file;
        if (errno != ENOENT) return nullptr;
        if (!first_error) first_error = errno;
    }
    errno = first_error;
    return nullptr;
}

void show_help_line(const char* text, int row) {
    int col = 0;
    for (; text[col] != 0 && col < help_line_bytes; ++col)
        window_cell(col, row).ch = static_cast<uint8_t>(text[col]);
    for (; col <= 59; ++col) window_cell(col, row).ch = ' ';
}

void help_file_viewer(const HelpText& text) {
    open_window(10, 3, 61, 19, ui_colour(UiSlot::help_file), framed_window, " MORVEX help ");
    window_gotoxy(0, 0);
    int first = 0;
    int section = 0;
    draw_help_page(text, first);
    for (;;) {
        const KeyCode key = read_key(0);
        if (key == key::escape) break;
        if (key == key::up) {
            if (first > 0) --first;
        } else if (key == key::down) {
            if (first < text.line_count - help_rows_shown) ++first;
        } else if (key == key::page_up) {
            if (section > 0) first = text.section_starts[--section];
        } else if (key == key::page_down) {
            if (section < 9) first = text.section_starts[++section];
        } else if (key >= '0' && key <= '9') {
            section = key - '0';
            first = text.section_starts[section];
        } else {
            continue;
        }
        draw_help_page(text, first);
    }
    close_window();
}

void show_help() {
    open_window(14, 5, 52, 15, ui_colour(UiSlot::help_screen), framed_window, " MORVEX help ");
    clear_window();
    show_settings();
    const KeyCode key = read_key(0);
    if (key == 'H' || key == 'h') {
        auto text = std::make_unique<HelpText>();
        if (load_help_text(*text)) help_file_viewer(*text);
    }
    close_window();
}

namespace {

// A SAUCE date (CCYYMMDD) as 1996-03-05; anything else as it stands.
std::string sauce_date_text(const std::string& date) {
    const bool digits = date.size() == 8 && date.find_first_not_of("0123456789") == std::string::npos;
    return digits ? date.substr(0, 4) + "-" + date.substr(4, 2) + "-" + date.substr(6, 2) : date;
}

// The font row: the file's own font or the record's font name, and where the
// terminal cannot show that font, the glyphs it shows instead. Empty for none.
std::string font_text(const SauceInfo& sauce) {
    switch (sauce_font_glyphs(sauce)) {
        case PageFont::cp437: return sauce.font;
        case PageFont::latin1: return sauce.font + "; the terminal shows ISO 8859-1";
        case PageFont::other: break;
    }
    if (!sauce.file_font.empty()) return "its own; the terminal shows CP437 glyphs";
    return sauce.font + "; the terminal shows CP437";
}

// The record a page was loaded with (or the font its file brought), in a window below
// the information panel.
void show_sauce_window(const SauceInfo& sauce) {
    constexpr int comment_rows = 1;
    // A page with a font gets a row for it, down to the screen's last.
    const std::string font = font_text(sauce);
    const bool font_named = !font.empty();
    if (!sauce.present) {  // no record, only the file's font
        open_window(10, 19, 60, 3, ui_colour(UiSlot::information), framed_window, " Font ");
        window_printf("  Font  : %.46s", font.c_str());
        return;
    }
    open_window(10, 19, 60, font_named ? 6 : 5, ui_colour(UiSlot::information), framed_window, " SAUCE ");
    window_printf("  Title : %.35s\n", sauce.title.c_str());
    window_printf("  Author: %-20.20s  Group: %.20s\n", sauce.author.c_str(), sauce.group.c_str());
    window_printf("  Date  : %-10.10s  %.34s", sauce_date_text(sauce.date).c_str(),
                  sauce_description(sauce).c_str());
    if (font_named) window_printf("\n  Font  : %.46s", font.c_str());
    const int shown = std::min(static_cast<int>(sauce.comments.size()), comment_rows);
    for (int i = 0; i < shown; ++i) {
        if (i == shown - 1 && static_cast<int>(sauce.comments.size()) > comment_rows)
            window_printf("\n  %.42s (%i more)", sauce.comments[i].c_str(),
                          static_cast<int>(sauce.comments.size()) - comment_rows);
        else
            window_printf("\n  %.56s", sauce.comments[i].c_str());
    }
}

}  // namespace

void show_information() {
    const auto [col, row] = cell_under(editor.cursor_x, editor.cursor_y);
    // The page as it is before the window covers part of it.
    const int index = row * editor.screen_width + col;
    const Cell cell = editor.page_cells[std::clamp(index, 0, page_cell_total() - 1)];

    open_window(10, 7, 60, 10, ui_colour(UiSlot::information), framed_window, " Information ");
    window_printf("  Current X cursor position: %i\n", col);
    window_printf("  Current Y cursor position: %i\n", row);
    window_printf("  Current data position: %i\n", index * 2);
    window_printf("  Current data position excluding attributes: %i\n", index);
    window_printf("  Symbol under cursor: ' ' or %02x (hex) or %i\n", cell.ch, cell.ch);
    window_cell(24, 5).ch = cell.ch;
    window_printf("  Colour under cursor: %02x\n", cell.attr);
    window_cell(23, 6).attr = cell.attr;
    window_cell(24, 6).attr = cell.attr;
    window_puts("\n                       Press any key");
    const SauceInfo& sauce = current_page_record().sauce;
    const bool has_sauce = sauce.present || !sauce.file_font.empty();
    if (has_sauce) show_sauce_window(current_page_record().sauce);
    console_wait_any_key();
    if (has_sauce) close_window();
    close_window();
}
