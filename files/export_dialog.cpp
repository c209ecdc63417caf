// The " Export " popup: the format, the file name (the page's name with the format's
// extension), the SAUCE title, author and group, and the write itself, which goes
// through the file layer's safe save and reports like a save.
#include "files/export_dialog.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.hpp"
#include "console/display.hpp"
#include "console/keys.hpp"
#include "files/export.hpp"
#include "files/screen_files.hpp"
#include "model/file_format.hpp"
#include "model/sauce.hpp"
#include "model/settings.hpp"
#include "model/state.hpp"
#include "platform/file_layer.hpp"
#include "ui/dialogs.hpp"
#include "ui/window.hpp"

namespace {

// The format the menu offers first: the last one exported, or the settings' choice.
ExportFormat& last_format() {
    static ExportFormat format = [] {
        const ExportFormatInfo* info = export_format_named(settings().export_format);
        return info ? info->format : ExportFormat::ansi_art;
    }();
    return format;
}

bool choose_format(ExportFormat& format) {
    open_window(20, 8, 40, 8, ui_colour(UiSlot::file_format), framed_window, " Export ");
    char letters[export_format_count];
    for (const ExportFormatInfo& info : export_formats) {
        const int i = static_cast<int>(info.format);
        letters[i] = info.letter;
        window_printf("%s%c. %s\n", i == 0 ? "  Export as:   " : "               ", info.letter,
                      format_name(info.layout));
    }
    window_puts("             ESC. Return to editor");
    const ExportFormatInfo& initial = export_format_info(last_format());
    const int choice = menu_choice(letters, 13, 1, 1, export_format_count, 18, initial.letter, 0);
    close_window();
    for (const ExportFormatInfo& info : export_formats)
        if (info.letter == choice) format = info.format;
    return choice >= 0;
}

// The PNG cell: 8 pixels, or 9 with the VGA's ninth column. False on Escape.
bool choose_png_cell(PngOptions& png) {
    open_window(20, 10, 40, 3, ui_colour(UiSlot::file_format), framed_window, " Export ");
    window_puts("  Cell width, 8 or 9 pixels (8/9) ? ");
    int c;
    while ((c = console_getch()) != '8' && c != '9' && c != key::escape) {
    }
    close_window();
    png.bits = c == '9' ? 9 : 8;
    return c != key::escape;
}

// How ANSI art writes colours past the 16, asked only of a page that has them:
// PabloDraw's form (T) or the terminals' 38;2 (2). False on Escape.
bool choose_ansi_colours(AnsiColours& form) {
    static AnsiColours last = AnsiColours::pablo_t;
    open_window(13, 10, 54, 3, ui_colour(UiSlot::file_format), framed_window, " Export ");
    window_puts("  Colours past the 16 as ESC[...t or 38;2 (T/2) ? ");
    int c;
    while ((c = console_getch()) != 't' && c != 'T' && c != '2' && c != key::enter && c != key::escape) {
    }
    close_window();
    if (c == 't' || c == 'T') last = AnsiColours::pablo_t;
    if (c == '2') last = AnsiColours::sgr_38_2;
    form = last;
    return c != key::escape;
}

// The record's fields: those the page's file came with, else the settings'.
ExportMetadata default_metadata() {
    ExportMetadata metadata = export_metadata_of(current_page_record().sauce);
    if (metadata.author.empty()) metadata.author = settings().author;
    if (metadata.group.empty()) metadata.group = settings().group;
    return metadata;
}

// One labelled field; false on Escape.
bool ask_field(const char* label, int max_len, std::string& value) {
    char buffer[81];
    std::snprintf(buffer, sizeof buffer, "%s", value.c_str());
    window_puts(label);
    if (!input_edit_line(max_len, buffer)) return false;
    value = buffer;
    return true;
}

bool ask_names(ExportFormat format, std::string& name, ExportMetadata& metadata) {
    const bool sauce =
        format == ExportFormat::ansi_art || format == ExportFormat::xbin || format == ExportFormat::binary;
    open_window(10, 8, 60, sauce ? 7 : 3, ui_colour(UiSlot::file_format), framed_window, " Export ");
    const bool answered =
        ask_field("  File name: ", 80, name) && (!sauce || (ask_field("\n\n  Title:  ", 35, metadata.title) &&
                                                            ask_field("\n  Author: ", 20, metadata.author) &&
                                                            ask_field("\n  Group:  ", 20, metadata.group)));
    close_window();
    return answered && !name.empty();
}

// Asks before an export replaces a file that is there already.
bool may_replace(const std::string& name) {
    struct stat info;
    if (stat(resolve_path(name).c_str(), &info) != 0) return true;
    open_window(19, 11, 42, 3, ui_colour(UiSlot::file_format), framed_window, nullptr);
    window_puts("\n  File exists. Replace it (Y/N) ? ");
    const int c = console_getch();
    window_putc(c);
    close_window();
    return c == 'Y' || c == 'y';
}

// Writes the bytes in the saving window's manner: name, format, percentage.
void write_export(const std::string& name, ExportFormat format, const std::string& bytes) {
    open_window(20, 9, 40, 6, ui_colour(UiSlot::saving_file), framed_window, " Exporting file ");
    window_printf("  Filename: %s\n", name.c_str());
    window_printf("  Format: %s\n", format_name(export_format_info(format).layout));
    window_puts("  Saved: ");
    int last_shown = -1;
    const int error = export_write_file(
        name.c_str(), bytes, [&](int percent) { show_progress(name.c_str(), 9, percent, last_shown); });
    if (error != 0) error_box(file_error_message(error));
    close_window();
}

}  // namespace

void export_dialog() {
    ExportFormat format = last_format();
    if (!choose_format(format)) return;
    last_format() = format;
    PngOptions png;
    if (format == ExportFormat::png && !choose_png_cell(png)) return;
    AnsiColours ansi_colours = AnsiColours::pablo_t;
    if (format == ExportFormat::ansi_art && export_has_colours(export_current_page()) &&
        !choose_ansi_colours(ansi_colours))
        return;
    std::string name = export_file_name(current_page_record().file_name.c_str(), format);
    ExportMetadata metadata = default_metadata();
    if (!ask_names(format, name, metadata) || !may_replace(name)) return;

    ExportPage page = export_current_page();
    page.metadata = metadata;
    page.ansi_colours = ansi_colours;
    if (const char* loss = export_colour_loss_message(export_format_info(format).layout, page))
        error_box(loss);
    std::string bytes, error;
    if (!export_page(page, format, png, bytes, error)) {
        error_box(error.c_str());
        return;
    }
    write_export(name, format, bytes);
}
