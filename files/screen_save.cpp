// Saving the current page in its file's layout (Normal, Compressed, Character or
// ANSI colour), with a question first when the file changed on the disk since it was
// loaded or saved; the ANSI colour escape sequences, and the progress line that the
// saving and loading windows share. The shared access code lives here.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "files/codec.hpp"
#include "files/export.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"
#include "model/document.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "platform/file_stamps.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

const uint8_t ansi_colour_order[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void show_progress(const char* name, int column, int percent, int& last_shown) {
    if (percent == last_shown) return;
    last_shown = percent;
    window_gotoxy(column, std::strlen(name) > 27 ? 4 : 3);
    window_printf("%3i%%", percent);
}

void show_file_progress(int column, int percent, int& last_shown) {
    show_progress(current_page_record().file_name.c_str(), column, percent, last_shown);
}

// Bell, backspace, tab, line feed, return, end of file and escape: a terminal would act
// on them, so the text layouts write spaces in their place.
uint8_t ansi_text_character(uint8_t ch) {
    constexpr uint8_t acted_on[] = {0x07, 0x08, 0x09, 0x0A, 0x0D, 0x1A, 0x1B};
    return std::ranges::find(acted_on, ch) != std::end(acted_on) ? ' ' : ch;
}

void write_ansi_attribute(uint8_t attribute, FileStream* stream) {
    constexpr uint8_t blink_bit = 0x80, intensity_bit = 0x08;
    file_puts(stream, "\x1b[0;");
    if (attribute & blink_bit) file_puts(stream, "5;");
    if (attribute & intensity_bit) file_puts(stream, "1;");
    file_putc(stream, '3');
    file_putc(stream, '0' + ansi_colour_order[attribute & 7]);
    file_puts(stream, ";4");
    file_putc(stream, '0' + ansi_colour_order[(attribute >> 4) & 7]);
    file_putc(stream, 'm');
}

namespace {

constexpr int save_column = 9;

}  // namespace

// Normal (and Guess): every byte of the page, character then attribute.
bool write_normal_layout(FileStream* file, const PageImage& page) {
    const int page_size = page_size_of(page.width);
    int last_shown = -1;
    for (int k = 0; k < page_size; ++k) {
        if (!file_putc(file, page.cells[k])) return false;
        show_file_progress(save_column, k * 100 / page_size, last_shown);
    }
    return true;
}

// Character: the characters of every cell but the last.
bool write_character_layout(FileStream* file, const PageImage& page) {
    const int page_size = page_size_of(page.width);
    int last_shown = -1;
    for (int i = 0; i < page_size / 2 - 1; ++i) {
        if (!file_putc(file, ansi_text_character(page.cells[2 * i]))) return false;
        show_file_progress(save_column, 2 * i * 100 / page_size, last_shown);
    }
    return true;
}

// ANSI colour: a sequence for the first cell's colour and wherever it changes.
bool write_ansi_colour_layout(FileStream* file, const PageImage& page) {
    const int page_size = page_size_of(page.width);
    int last_shown = -1;
    uint8_t attribute = page.cells[1];
    write_ansi_attribute(attribute, file);
    for (int i = 0; i < page_size / 2 - 1; ++i) {
        if (page.cells[2 * i + 1] != attribute) {
            attribute = page.cells[2 * i + 1];
            write_ansi_attribute(attribute, file);
        }
        if (!file_putc(file, ansi_text_character(page.cells[2 * i]))) return false;
        show_file_progress(save_column, 2 * i * 100 / (page_size - 2), last_shown);
    }
    return true;
}

namespace {

// Opens the file, writes it with `write` and puts it in place; any failure shows
// the error box and leaves the old file as it was.
bool save_stream(const char* name, LayoutWriter write, const PageImage& page) {
    FileHandle file(file_open(name, "wb"));
    if (!file) {
        error_box(file_error_message(errno));
        return false;
    }
    window_puts("  Saved: ");
    write(file.get(), page);
    if (file_close(file.release()) == 0) return true;
    error_box(file_error_message(errno));
    return false;
}

// Before a save replaces a file that changed on the disk since the editor loaded or
// saved it (another program wrote it, or another MORVEX saved its own page there),
// the user says whether this page replaces it: Y does, N or Escape keeps the file.
bool may_replace_changed_file(const char* name) {
    const FileSeen seen = file_stamp_changed(name);
    if (seen == FileSeen::never) return true;
    open_window(10, 11, 60, 4, ui_colour(UiSlot::quit_confirmation), framed_window, nullptr);
    window_printf("\n  The file changed on disk since it was %s.\n  Replace it? (Y/N) ",
                  seen == FileSeen::saved ? "saved" : "loaded");
    int c;
    do c = console_read_character();
    while (c != 'Y' && c != 'y' && c != 'N' && c != 'n' && c != key::escape);
    close_window();
    return c == 'Y' || c == 'y';
}

bool save_compressed(const char* name, const uint8_t* cells) {
    window_puts("  Saving");
    static CompressedContent content;
    const HeaderBuffer& header = current_page_record().header;
    content.security = header.security;
    content.header_length = header.length;
    std::memcpy(content.header, header.bytes.data(), sizeof content.header);
    std::memcpy(content.access_code, access_code, sizeof content.access_code);
    std::memcpy(content.cells, cells, sizeof content.cells);
    if (write_compressed_file(name, content)) return true;
    error_box(file_error_message(errno));
    return false;
}

}  // namespace

namespace {

// A canvas in a layout that holds any size: every cell, as the art writers take it.
void save_canvas(const char* name, const FileLayout& layout, const PageSize& size) {
    const CutArtFile& cut = current_page_record().cut;
    if (cut.rows > 0 && cut.name == name) {
        char message[80];
        std::snprintf(message, sizeof message, "It has %d rows, the page %d: save\n  under a new name (n)",
                      cut.rows, size.height);
        error_box(message);
        return;
    }
    if (!may_replace_changed_file(name)) return;
    if (const char* loss = export_current_page_colour_loss(layout.format)) error_box(loss);
    open_window(20, 9, 40, 6, ui_colour(UiSlot::saving_file), framed_window, " Saving file ");
    window_printf("  Filename: %s\n", name);
    window_printf("  Format: %s\n", format_name(layout.format));
    PageImage page;
    page.cells = reinterpret_cast<const uint8_t*>(editor.page_cells);
    page.width = size.width;
    page.rows = size.height;
    page.bright_backgrounds = editor.bright_backgrounds != 0;
    page.sauce = &current_page_record().sauce;
    page.colours = &document_page_colours(editor.current_page);
    page.palette = &document_page_palette(editor.current_page);
    const bool saved = save_stream(name, layout.write, page);
    close_window();
    if (!saved) return;
    document_page_saved(editor.current_page);
    file_stamp_note(name, FileSeen::saved);
}

}  // namespace

void save_page() {
    const int page_size = page_size_of(editor.screen_width);
    const FileFormat format = current_page_record().file_format;
    const char* name = current_page_record().file_name.c_str();
    const FileLayout* layout = find_layout(format);
    // A canvas goes only to a layout that holds it whole: a cut file is never written.
    const PageSize size = document_page_size(editor.current_page);
    if (size.canvas && !(layout && layout->can_hold(size) && layout->write)) {
        const std::string message = "The page is " + std::to_string(size.width) + " x " +
                                    std::to_string(size.height) + ": save it as\n  " +
                                    layouts_for_any_size() + " (f)";
        error_box(message.c_str());
        return;
    }
    if (size.canvas) {
        save_canvas(name, *layout, size);
        return;
    }
    // At 40 columns the compressed layout still holds 2000 cells; the cells past the
    // page are saved as blanks.
    static uint8_t cells[max_page_size];
    for (int i = 0; i < max_page_cells; ++i) cells[2 * i] = ' ', cells[2 * i + 1] = 0x07;
    std::memcpy(cells, editor.page_cells, page_size);
    const CutArtFile& cut = current_page_record().cut;
    const bool cut_short = cut.rows > 0 && cut.name == name;
    const bool writable = format == format_compressed || !layout || layout->write;
    if (!cut_short && writable && !may_replace_changed_file(name)) return;
    if (const char* loss = !cut_short && writable ? export_current_page_colour_loss(format) : nullptr)
        error_box(loss);

    open_window(20, 9, 40, 6, ui_colour(UiSlot::saving_file), framed_window, " Saving file ");
    window_printf("  Filename: %s\n", name);
    window_printf("  Format: %s\n", format_name(format == format_guess ? format_normal : format));
    PageImage page;
    page.cells = cells;
    page.width = editor.screen_width;
    page.bright_backgrounds = editor.bright_backgrounds != 0;
    page.sauce = &current_page_record().sauce;
    page.rows = export_page_rows(editor.current_page);
    page.colours = &document_page_colours(editor.current_page);
    page.palette = &document_page_palette(editor.current_page);
    char message[80];
    bool saved = false;
    if (cut_short) {
        std::snprintf(message, sizeof message, "It has %d rows, the page 25: save\n  under a new name (n)",
                      cut.rows);
        error_box(message);
    } else if (!writable)
        error_box("MORVEX cannot save this format:\n  choose another one with f");
    else if (format == format_compressed)
        saved = save_compressed(name, cells);
    else
        saved = save_stream(name, layout ? layout->write : write_normal_layout, page);
    close_window();
    if (!saved) return;
    document_page_saved(editor.current_page);
    file_stamp_note(name, FileSeen::saved);
}

void screen_files_reset() {
    std::memset(access_code, 0, sizeof access_code);
    file_stamps_reset();
}
