// The header editor: the current page's 2000 header bytes shown as a full 80 x 25
// grid, with stamping, typing, filling, finding, inserting and deleting bytes,
// copying bytes in from a file, the header length, the security switch and the
// access code. The page it draws on is given back byte for byte on leaving.
#include "files/header_editor.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "files/file_selection.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/dialogs.hpp"
#include "ui/pickers.hpp"
#include "ui/window.hpp"
#include "view/read_key.hpp"

namespace {

constexpr int grid_columns = 80;
constexpr int last_row = 24;
constexpr int last_column = 79;

struct HeaderEditor {
    HeaderBuffer& header;
    int column = 0;
    int row = 0;
    uint8_t fill_symbol = 0x20;
    char find_text[81] = "";

    int position() const { return row * grid_columns + column; }
    // Byte and cell go together: the grid shows what the buffer holds.
    void put(int index, uint8_t byte) {  // NOLINT(readability-make-member-function-const): writes the header
        header.bytes[index] = byte;
        overlay_cell(index).ch = byte;
    }
    // A position just past the full buffer has no cell; the cursor takes the last one.
    void move_to(int index) {
        if (index >= header_size) {
            row = last_row;
            column = last_column;
        } else {
            row = index / grid_columns;
            column = index % grid_columns;
        }
    }
    void show_all() {  // NOLINT(readability-make-member-function-const): writes the grid
        for (int i = 0; i < header_size; ++i) overlay_cell(i).ch = header.bytes[i];
    }
};

void cursor_up(HeaderEditor& ed) {
    if (ed.row > 0) --ed.row;
}
void cursor_down(HeaderEditor& ed) {
    if (ed.row < last_row) ++ed.row;
}
void cursor_left(HeaderEditor& ed) {
    if (ed.column > 0) --ed.column;
}
void cursor_right(HeaderEditor& ed) {
    if (ed.column < last_column) ++ed.column;
}
void cursor_home(HeaderEditor& ed) { ed.column = ed.row = 0; }
void cursor_end(HeaderEditor& ed) { ed.move_to(ed.header.length); }
void row_start(HeaderEditor& ed) { ed.column = 0; }
void row_end(HeaderEditor& ed) { ed.column = last_column; }

void stamp_symbol(HeaderEditor& ed) { ed.put(ed.position(), ed.fill_symbol); }
void choose_symbol(HeaderEditor& ed) { ed.fill_symbol = pick_symbol(" Select symbol "); }
void fill_header(HeaderEditor& ed) {
    for (int i = 0; i < ed.header.length; ++i) ed.put(i, ed.fill_symbol);
}
void toggle_security(HeaderEditor& ed) { ed.header.security = static_cast<uint8_t>(1 - ed.header.security); }

void show_help(HeaderEditor& ed) {
    open_window(2, 2, 76, 21, ui_colour(UiSlot::header_help), framed_window, " Header editor help screen ");
    window_puts("  Use the cursor keys around the numeric keypad '5' to move the cursor\n");
    window_puts("  and Home and end for the top and bottom of the screen.\n");
    window_puts("         'S' to change the symbol. Current symbol is :  \n");
    window_cell(55, 3).ch = ed.fill_symbol;
    window_puts("         '*' to clear the header with the current symbol.\n");
    window_puts("         F1  for this help screen.\n");
    window_puts("         'Q' to return to MORVEX.\n");
    window_puts("         'X' to type something (Enter to finish)\n");
    window_puts("         'L' to load from another file\n");
    window_printf("         'T' to toggle security. Security is %s\n",
                  ed.header.security == 1 ? "On" : "Off");
    window_puts("         'C' to change security code.\n");
    window_puts("         'F' to find a string of characters\n");
    window_puts("         'E' to change length of header\n");
    window_puts("      Insert to insert a character into the header\n");
    window_puts("      Delete to delete a character from the header\n");
    window_puts("\n                   Press any key to return to the editor");
    console_wait_any_key();
    close_window();
}

// The new code is asked for until it is typed the same way twice. It is never
// shown: every character echoes as '*'.
void set_access_code(HeaderEditor& /*editor*/) {
    static constexpr char filler[] = "MORVEXMORVEXMORV";
    open_window(20, 11, 40, 5, ui_colour(UiSlot::header_security_code), framed_window, nullptr);
    for (;;) {
        window_puts("\n  Enter security code :");
        // Nothing of an earlier, longer code may survive behind the new one.
        std::memcpy(access_code, filler, sizeof access_code);
        for (int i = 0; i < access_code_length; ++i) {
            const int ch = console_getch();
            access_code[i] = static_cast<uint8_t>(ch);
            if (ch == key::enter || ch == key::line_feed) break;
            window_putc('*');
        }
        window_puts("\n\n  Confirm :");
        if (check_access_code(access_code)) break;
        clear_window();
    }
    close_window();
}

// Only the length changes: shortening hides bytes, lengthening takes in what the
// buffer holds there.
void change_length(HeaderEditor& ed) {
    open_window(18, 11, 44, 3, ui_colour(UiSlot::header_size), framed_window, nullptr);
    window_printf("\n  Current header size is %i. New size :", ed.header.length);
    int16_t size = 0;
    input_number(&size);
    if (size < 0 || size > header_size)
        error_box("Bad header size");
    else
        ed.header.length = size;
    close_window();
}

// Every code up to Enter is stored, the two halves of an extended key included.
// After column 79 typing goes on at column 0 of the next row; on the last row the
// last cell takes every further character.
void type_into_header(HeaderEditor& ed) {
    for (;;) {
        const int ch = console_getch();
        if (ch == key::enter) return;
        ed.put(ed.position(), static_cast<uint8_t>(ch));
        if (ed.column < last_column) {
            ++ed.column;
        } else if (ed.row < last_row) {
            ed.column = 0;
            ++ed.row;
        }
        place_cursor(ed.column, ed.row);
    }
}

// The cursor lands just after the first match from the cursor on. A match may run
// past the header's length but not past the buffer. An empty text finds nothing
// and says nothing.
void find_text(HeaderEditor& ed) {
    open_window(20, 11, 40, 4, ui_colour(UiSlot::header_find), framed_window, nullptr);
    window_puts("\n  Enter string to find (80 characters maximum)\n  :");
    input_line(80, ed.find_text);
    close_window();
    const int n = static_cast<int>(std::strlen(ed.find_text));
    if (n == 0) return;
    for (int p = ed.position(); p <= ed.header.length; ++p) {
        if (p + n <= header_size && std::memcmp(ed.header.bytes.data() + p, ed.find_text, n) == 0) {
            ed.move_to(p + n);
            return;
        }
    }
    error_box("Cannot find string");
}

// Copies `count` bytes from byte `start` of a file to `position` on. Negative numbers
// are refused; a copy is cut short at the end of the buffer; bytes past the end of
// the file come in as 255. The length does not change.
void copy_from_file(HeaderEditor& ed) {
    open_window(10, 7, 60, 10, ui_colour(UiSlot::header_load_bytes), framed_window, nullptr);
    window_puts("\n  Enter filename to load bytes from \n  :");
    file_selection(" Enter filename to load bytes from ", editor.aux_file_name);
    FileHandle file(file_open(editor.aux_file_name.c_str(), "rb"));
    if (!file) {
        error_box(file_error_message(errno));
        close_window();
        return;
    }
    int16_t count = 0, start = 0, position = 0;
    window_puts("\n  Enter length :");
    input_number(&count);
    window_puts("\n  Enter start byte :");
    input_number(&start);
    window_puts("\n  Enter position in header :");
    input_number(&position);
    close_window();
    if (count < 0 || start < 0 || position < 0) {
        error_box("Bad length, start or position");
    } else {
        for (int i = 0; i < start; ++i) file_getc(file.get());
        for (int k = 0; k < count && position + k < header_size; ++k) {
            const int byte = file_getc(file.get());
            ed.put(position + k, static_cast<uint8_t>(byte < 0 ? 255 : byte));
        }
    }
    file_close(file.release());
}

void delete_byte(HeaderEditor& ed) {
    HeaderBuffer& h = ed.header;
    for (int i = ed.position(); i < h.length - 1; ++i) h.bytes[i] = h.bytes[i + 1];
    ed.show_all();
    if (h.length > 0) --h.length;
}

// The byte at the cursor stands twice and the rest moves up one. A full header has
// no room for another byte, so the key is refused there.
void insert_byte(HeaderEditor& ed) {
    HeaderBuffer& h = ed.header;
    if (h.length >= header_size) return;
    for (int i = h.length; i > ed.position(); --i) h.bytes[i] = h.bytes[i - 1];
    ed.show_all();
    ++h.length;
}

struct EditorKey {
    KeyCode key;  // a letter here answers to both cases
    void (*action)(HeaderEditor&);
};
constexpr EditorKey editor_keys[] = {
    {key::up, cursor_up},       {key::down, cursor_down},   {key::left, cursor_left},
    {key::right, cursor_right}, {key::home, cursor_home},   {key::end, cursor_end},
    {key::page_up, row_start},  {key::page_down, row_end},  {key::space, stamp_symbol},
    {'s', choose_symbol},       {'*', fill_header},         {key::f1, show_help},
    {'t', toggle_security},     {'c', set_access_code},     {'e', change_length},
    {'x', type_into_header},    {'f', find_text},           {'l', copy_from_file},
    {key::del, delete_byte},    {key::insert, insert_byte},
};

bool key_matches(KeyCode table_key, KeyCode key) {
    if (table_key >= 'a' && table_key <= 'z') return key == table_key || key == table_key - 32;
    return key == table_key;
}

}  // namespace

void header_editor() {
    HeaderEditor ed{current_page_record().header};
    ed.header.length = static_cast<int16_t>(std::clamp<int>(ed.header.length, 0, header_size));

    // The grid fills 2000 cells of the screen whatever the page width, and the menus
    // may have the page spread out at 80 columns: the screen as it was, what covered
    // the page and what did not, comes back on leaving.
    const int page = editor.current_page;
    static Cell screen_copy[max_page_cells];
    static uint8_t covered_copy[max_page_cells];
    std::memcpy(screen_copy, display_memory.page(page), sizeof screen_copy);
    std::memcpy(covered_copy, display_memory.covered_on(page), sizeof covered_copy);
    const int entry_mode = console_state.text_mode;
    set_text_mode_keeping_page(3);
    console_set_text_attribute(0x07);
    console_clear_screen();
    for (int i = 0; i < ed.header.length; ++i) overlay_cell(i).ch = ed.header.bytes[i];

    for (;;) {
        place_cursor(ed.column, ed.row);
        const KeyCode key = read_key(0);
        if (key == 'q' || key == 'Q') break;
        for (const EditorKey& command : editor_keys) {
            if (key_matches(command.key, key)) {
                command.action(ed);
                break;
            }
        }
    }

    // Back to the mode in force on entry: the editor's own, or 80 columns when the
    // menus had spread a 40-column page out for their windows. The mode change also
    // turns blinking on, so the page's bright backgrounds are put back.
    set_text_mode_keeping_page(entry_mode);
    std::memcpy(display_memory.page(page), screen_copy, sizeof screen_copy);
    std::memcpy(display_memory.covered_on(page), covered_copy, sizeof covered_copy);
}
