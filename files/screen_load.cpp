// Loading the current page from its file in any layout, guessing the layout from
// the file's length and first bytes, and the access-code question of protected
// compressed files. A page changes only when its file was read in full.
#include <cerrno>
#include <cstring>

#include "console/console.hpp"
#include "core/document.hpp"
#include "core/keys.hpp"
#include "files/codec.hpp"
#include "files/file_layer.hpp"
#include "files/screen_files.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

constexpr int load_column = 10;

// What a load gave: the format to keep for the page, and whether the file was
// taken (a refused access code counts as taken: the page becomes Compressed).
struct LoadResult {
    int format;
    bool taken;
};

int page_size() { return page_size_of(editor.screen_width); }
int page_cell_count() { return page_cells_of(editor.screen_width); }
const char* current_file_name() { return file_names[editor.current_page].c_str(); }

// The cells the load buffer held when the load began: the page as it was.
uint8_t original_cells[max_page_size];

// Closes the loading window and shows the load buffer on the page.
void finish(const uint8_t* cells) {
    close_window();
    document_put_page(cells, page_size());
}

// A failure: the error box, then the page as it was before the load.
LoadResult fail(int format, uint8_t* cells, const char* message) {
    std::memcpy(cells, original_cells, page_size());
    error_box(message);
    finish(cells);
    return {format, false};
}

void set_line_codes(const uint8_t* cells, int count) {
    for (int i = 0; i < count; ++i) set_line_code(i, cells[2 * i]);
}

// The next byte; past the end of a short file every byte reads as 255.
uint8_t next_byte(FileStream* file) {
    int c = file_getc(file);
    return c < 0 ? 255 : static_cast<uint8_t>(c);
}

// Normal: character and attribute of every cell. Character: the characters of all
// cells but the last, in the current colour; the last cell becomes a blank.
LoadResult load_cells(int format, uint8_t* cells) {
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) return fail(format, cells, file_error_message(errno));
    window_puts("  Loaded: ");
    const int count = page_cell_count();
    const bool normal = format == format_normal;
    int last_shown = -1;
    for (int i = 0; i < (normal ? count : count - 1); ++i) {
        cells[2 * i] = next_byte(file.get());
        cells[2 * i + 1] = normal ? next_byte(file.get()) : editor.colour;
        show_file_progress(load_column, i * 100 / count, last_shown);
    }
    if (!normal) {
        cells[2 * (count - 1)] = ' ';
        cells[2 * (count - 1) + 1] = editor.colour;
    }
    if (const int error_number = file_error(file.get())) {
        file.reset();
        return fail(format, cells, file_error_message(error_number));
    }
    file_close(file.release());
    set_line_codes(cells, count);
    finish(cells);
    return {format, true};
}

// One escape sequence after its ESC: a byte taken as "[", then parameters of one
// character ('3' and '4' with a colour digit), each followed by a separator, up to
// the separator "m". False when the file ends inside it.
bool read_ansi_escape(FileStream* file, uint8_t& attribute) {
    if (file_getc(file) < 0) return false;
    for (;;) {
        const int parameter = file_getc(file);
        if (parameter < 0) return false;
        if (parameter == '0') attribute = 0;
        if (parameter == '1') attribute |= 0x08;
        if (parameter == '5') attribute |= 0x80;
        if (parameter == '3' || parameter == '4') {
            const int digit = file_getc(file);
            if (digit < 0) return false;
            // Digits other than 0 to 7 name no colour and leave the attribute.
            if (digit >= '0' && digit <= '7') {
                const uint8_t colour = ansi_colour_order[digit - '0'];
                attribute |= parameter == '3' ? colour : static_cast<uint8_t>(colour << 4);
            }
        }
        const int separator = file_getc(file);
        if (separator < 0) return false;
        if (separator == 'm') return true;
    }
}

// ANSI colour: characters with escape sequences between them; the last cell
// becomes a blank in 07h. The byte after a sequence is always a character.
LoadResult load_ansi(uint8_t* cells) {
    window_puts("  Loaded: ");
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) return fail(format_ansi, cells, file_error_message(errno));
    const int count = page_cell_count();
    uint8_t attribute = 0;
    int last_shown = -1;
    for (int i = 0; i < count - 1; ++i) {
        uint8_t ch = next_byte(file.get());
        if (ch == 27) {
            if (!read_ansi_escape(file.get(), attribute)) {
                // The file ends inside a sequence: the cells left read as past the end.
                for (; i < count - 1; ++i) cells[2 * i] = 255, cells[2 * i + 1] = attribute;
                break;
            }
            ch = next_byte(file.get());
        }
        cells[2 * i] = ch;
        cells[2 * i + 1] = attribute;
        show_file_progress(load_column, 2 * i * 100 / (page_size() - 2), last_shown);
    }
    cells[2 * (count - 1)] = ' ';
    cells[2 * (count - 1) + 1] = 0x07;
    if (const int error_number = file_error(file.get())) {
        file.reset();
        return fail(format_ansi, cells, file_error_message(error_number));
    }
    file_close(file.release());
    set_line_codes(cells, count);
    finish(cells);
    return {format_ansi, true};
}

// Compressed: header, security and cells, after the access code when the file
// carries one. A refused code takes nothing over.
LoadResult load_compressed(uint8_t* cells) {
    window_puts("  Loading");
    static CompressedContent content;
    const int result = read_compressed_file(current_file_name(), content);
    if (result == 0) return fail(format_compressed, cells, file_error_message(errno));
    if (result < 0) return fail(format_compressed, cells, "Not a valid compressed screen file");
    if (content.security == 1) {
        open_window(20, 11, 40, 3, ui_colour(UiSlot::access_code), framed_window, nullptr);
        window_puts("\n  Enter access code :");
        if (!check_access_code(content.access_code)) {
            error_box("WRONG ACCESS CODE! ACCESS DENIED");
            close_window();
            close_window();
            return {format_compressed, true};
        }
        close_window();
    }
    HeaderBuffer& header = headers[editor.current_page];
    header.security = content.security;
    if (content.security == 1) std::memcpy(access_code, content.access_code, sizeof access_code);
    header.length = content.header_length;
    std::memcpy(header.bytes, content.header, content.header_length);
    std::memcpy(cells, content.cells, page_size());
    set_line_codes(content.cells, max_page_cells);
    finish(cells);
    return {format_compressed, true};
}

LoadResult load_as(int format, uint8_t* cells);

// Guess: the length from the file system, then the first four bytes.
LoadResult load_guessed(uint8_t* cells) {
    FileHandle file(file_open(current_file_name(), "rb"));
    if (!file) {
        error_box(file_error_message(errno));
        close_window();
        return {format_guess, false};
    }
    const long length = file_length(file.get());
    uint8_t first[4];
    for (uint8_t& byte : first) byte = next_byte(file.get());
    if (const int error_number = file_error(file.get())) {
        file.reset();
        return fail(format_guess, cells, file_error_message(error_number));
    }
    file_close(file.release());

    int format = format_compressed;
    if (length == page_size())
        format = format_normal;
    else if (length == page_cell_count() - 1)
        format = format_character;
    else if (first[0] == 27 && first[1] == '[' && first[2] == '0' && first[3] == ';')
        format = format_ansi;
    const LoadResult result = load_as(format, cells);
    // A file that could not be read leaves a Guess page guessing.
    return result.taken ? result : LoadResult{format_guess, false};
}

LoadResult load_as(int format, uint8_t* cells) {
    switch (format) {
        case format_normal:
        case format_character: return load_cells(format, cells);
        case format_ansi: return load_ansi(cells);
        case format_compressed: return load_compressed(cells);
        default: return load_guessed(cells);
    }
}

}  // namespace

int load_screen_file(int format, uint8_t* cells) {
    std::memcpy(original_cells, cells, page_size());
    return load_as(format, cells).format;
}

void load_page() {
    static uint8_t cells[max_page_size];
    const Cell* page = display_memory.page(editor.current_page);
    std::memcpy(cells, page, page_size());
    keep_page_for_restore();

    const int format = file_formats[editor.current_page];
    open_window(20, 9, 40, 6, ui_colour(UiSlot::loading_file), framed_window, " Loading file ");
    window_printf("  Filename: %s\n", current_file_name());
    window_printf("  Format: %s\n", format_name(format));
    file_formats[editor.current_page] = static_cast<FileFormat>(load_screen_file(format, cells));
}

bool check_access_code(const uint8_t* code) {
    bool result = true;
    for (int i = 0; i < 16; ++i) {
        const int c = console_getch();
        if (c == key::enter || c == key::line_feed)
            return (code[i] == key::enter || code[i] == key::line_feed) && result;
        if (c != code[i]) result = false;
        window_putc('*');
    }
    return result;
}
