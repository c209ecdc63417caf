// The export formats' table, the names export proposes, the SGR sequences of the
// text layouts, and the PNG writer the program installs.
#include "files/export.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "console/vga_palette.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"
#include "model/file_format.hpp"
#include "model/settings.hpp"
#include "platform/file_layer.hpp"

// Turns a page into the bytes of one of the export formats and writes bytes to a file. An
// ExportPage is built either from the editor's current page or from a PageImage of the layout
// table, and export_page hands it to the writer of the chosen format. The writers draw on the
// helpers here for colour escapes, cell colours and the SAUCE tail. Pages read the global editor,
// the document and the settings, and PNG output fails until a writer has been installed.
const ExportFormatInfo export_formats[export_format_count] = {
    {ExportFormat::utf8, "utf8", 'U', format_utf8_ansi},
    {ExportFormat::ansi_art, "ans", 'A', format_ansi_art},
    {ExportFormat::xbin, "xb", 'X', format_xbin},
    {ExportFormat::binary, "bin", 'B', format_bin},
    {ExportFormat::png, "png", 'P', format_png},
};

const ExportFormatInfo* export_format_named(std::string_view name) {
    for (const auto& info : export_formats)
        if (name == info.name) return &info;
    return nullptr;
}

const ExportFormatInfo& export_format_info(ExportFormat format) {
    // The enum value is the index, so the rows of export_formats must stand in the order of
    // ExportFormat.
    return export_formats[static_cast<int>(format)];
}

std::string export_file_name(std::string_view name, ExportFormat format) {
    // The extension starts at the last dot of the last component.
    const size_t component = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    // A dot before the last separator belongs to a directory: "art.d/page" has no extension, so
    // the new one is appended to the whole name.
    const bool has_extension =
        dot != std::string_view::npos && (component == std::string_view::npos || dot > component);
    std::string base(has_extension ? name.substr(0, dot) : name);
    bool capitals = false, small = false;
    // Only the last component, without its extension, decides the case. Digits count as neither,
    // so "123" keeps the extension as the table has it.
    for (char c : base.substr(component == std::string_view::npos ? 0 : component + 1)) {
        capitals |= std::isupper(static_cast<unsigned char>(c)) != 0;
        small |= std::islower(static_cast<unsigned char>(c)) != 0;
    }
    // A copy, so that capitals do not reach the table. Nothing here adds a dot; it has to come
    // with the table's extension.
    std::string extension = format_info(export_format_info(format).layout)->extension;
    if (capitals && !small)
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base + extension;
}

std::string export_sgr(uint8_t attribute, bool high_backgrounds) {
    // The leading 0 clears what earlier cells set, so blink and bold need no codes to turn them
    // off. Attribute 0x8F gives "0;1;3f;10b" with high backgrounds and "0;5;1;3f;4b" without,
    // where f and b are the table's digits for colours 7 and 0.
    std::string sgr = "\x1b[0;";
    const bool bright_background = (attribute & 0x80) != 0;
    if (bright_background && !high_backgrounds) sgr += "5;";
    if (attribute & 0x08) sgr += "1;";
    sgr += '3';
    sgr += static_cast<char>('0' + ansi_colour_order[attribute & 7]);
    sgr += bright_background && high_backgrounds ? ";10" : ";4";
    sgr += static_cast<char>('0' + ansi_colour_order[(attribute >> 4) & 7]);
    sgr += 'm';
    return sgr;
}

const char* export_ansi_colours_name(AnsiColours form) { return form == AnsiColours::pablo_t ? "t" : "38;2"; }

bool export_ansi_colours_named(std::string_view name, AnsiColours& form) {
    // Comparing with export_ansi_colours_name keeps both directions in step; a new form must join
    // this list to be recognised. An unknown name leaves `form` untouched.
    for (const AnsiColours each : {AnsiColours::pablo_t, AnsiColours::sgr_38_2})
        if (name == export_ansi_colours_name(each)) return form = each, true;
    return false;
}

namespace {

int background_of(const ExportPage& page, uint8_t attr) {
    // The shift binds before the mask: 0x9E gives background 9 on a page with bright backgrounds
    // and 1 where bit 7 blinks.
    return page.bright_backgrounds ? attr >> 4 : attr >> 4 & 7;
}

}  // namespace

// A page's palette tells only how its XBin was numbered: every attribute is one of
// the PC's 16, and a colour the palette gave that they do not show is the cell's own.
bool export_has_colours(const ExportPage& page) { return page.colours && !page.colours->empty(); }

CellColours export_cell_colours(const ExportPage& page, size_t index) {
    return page.colours ? page.colours->at(index) : CellColours{};
}

CellRgb export_cell_rgb(const ExportPage& page, size_t index) {
    const CellColours colours = export_cell_colours(page, index);
    const uint8_t attr = page.cells[index].attr;
    return {extended_rgb(colours.fg, attr & 15), extended_rgb(colours.bg, background_of(page, attr))};
}

bool export_blank_on_black(const ExportPage& page, size_t index) {
    if (!export_blank_on_black(page.cells[index])) return false;
    // The attribute alone is not enough on a page with extended colours: a blank on background 0
    // may still carry a background colour of its own.
    return !export_has_colours(page) || export_cell_rgb(page, index).bg == 0;
}

const char* export_colour_loss_message(FileFormat layout, const ExportPage& page) {
    if (!export_has_colours(page)) return nullptr;
    // Character holds no colour at all, which is why it was chosen: nothing to say.
    switch (layout) {
        case format_normal:
        case format_compressed:
        case format_ansi:
        case format_guess:  // saves as Normal
        case format_bin: return "The page's colours past the 16 are saved as the nearest 16";
        case format_xbin:
            // Unlike the layouts above, XBin can carry its own palette, so it warns only when the
            // page's colours do not fit in one.
            return export_xbin_keeps_colours(page)
                       ? nullptr
                       : "XBin holds 16 colours: the page's others are saved as the nearest 16";
        default: return nullptr;
    }
}

namespace {

PngWriter installed_png_writer = nullptr;

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[40];
    // tm_year counts from 1900 and tm_mon from 0, so 125, 0 and 5 give "20250105". The date is the
    // local one.
    std::snprintf(date, sizeof date, "%04d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return date;
}

}  // namespace

std::string export_sauce(size_t data_size, const ExportMetadata& metadata, const ExportSauceType& type) {
    SauceInfo info;
    info.present = true;
    info.title = metadata.title;
    info.author = metadata.author;
    info.group = metadata.group;
    info.date = metadata.date.empty() ? today() : metadata.date;
    // The size of the art alone: the tail built below is not counted.
    info.file_size = static_cast<uint32_t>(data_size);
    info.data_type = static_cast<SauceDataType>(type.data_type);
    info.file_type = type.file_type;
    info.tinfo[0] = type.tinfo1;
    info.tinfo[1] = type.tinfo2;
    info.flags = type.flags;
    info.font = type.font;
    info.comments = metadata.comments;
    std::vector<uint8_t> tail;
    sauce_append(info, tail);
    return std::string(tail.begin(), tail.end());
}

int export_font_height(const std::vector<uint8_t>& font) {
    const size_t height = font.size() / 256;
    // 4096 bytes give 16 rows. An empty font, a size with a remainder such as 4000, and 33 rows
    // (8448 bytes) all give 0.
    return font.size() % 256 == 0 && height >= 1 && height <= 32 ? static_cast<int>(height) : 0;
}

ExportMetadata export_metadata_of(const SauceInfo& sauce) {
    ExportMetadata metadata;
    // Taken before the test for a record, since a file can bring a font without having one.
    metadata.file_font = sauce.file_font;
    if (!sauce.present) return metadata;
    metadata.title = sauce.title;
    metadata.author = sauce.author;
    metadata.group = sauce.group;
    metadata.date = sauce.date;
    metadata.comments = sauce.comments;
    // For other data types looks stays 0 and font stays empty, which export_text_looks turns into
    // "IBM VGA".
    if (sauce.data_type == SauceDataType::character || sauce.data_type == SauceDataType::binary_text) {
        metadata.looks = sauce.flags & sauce_looks_flags;
        metadata.font = sauce.font;
    }
    return metadata;
}

void export_text_looks(const ExportPage& page, ExportSauceType& type) {
    // iCE comes from the page as it is now, not from the loaded record, whose flags are masked
    // down to the looks.
    type.flags = static_cast<uint8_t>((page.bright_backgrounds ? sauce_flag_ice : 0) |
                                      (page.metadata.looks & sauce_looks_flags));
    type.font = page.metadata.font.empty() ? "IBM VGA" : page.metadata.font;
}

int export_page_rows(int page) {
    // A canvas is exported whole, as tall as it is.
    if (const PageSize size = document_page_size(page); size.canvas) return size.height;
    const int art_rows = page_record(page).art_rows;
    // No recorded height, or one that fills the page, exports every row.
    if (art_rows <= 0 || art_rows >= page_rows) return page_rows;
    const int width = editor.screen_width;
    const Cell* cells = document_page(page);
    // Searches from the bottom, so the first row that shows something ends the export: with
    // art_rows 10 and a mark in row index 14 the result is 15, with nothing below the art it is
    // 10.
    for (int row = page_rows - 1; row >= art_rows; --row)
        for (int col = 0; col < width; ++col)
            if (!export_blank_on_black(cells[row * width + col]) ||
                document_colours(page, row * width + col).bg != colour_none)
                return row + 1;
    return art_rows;
}

ExportPage export_current_page() {
    const int current = editor.current_page;
    ExportPage page;
    // The page borrows the editor's cells and the document's colours and palette, so it must be
    // used before any of them is replaced.
    page.cells = editor.page_cells;
    page.width = editor.screen_width;
    page.rows = export_page_rows(current);
    page.bright_backgrounds = editor.bright_backgrounds != 0;
    page.colours = &document_page_colours(current);
    page.palette = &document_page_palette(current);
    return page;
}

const char* export_current_page_colour_loss(FileFormat layout) {
    return export_colour_loss_message(layout, export_current_page());
}

void export_install_png_writer(PngWriter writer) { installed_png_writer = writer; }

bool export_page(const ExportPage& page, ExportFormat format, const PngOptions& png, std::string& bytes,
                 std::string& error) {
    switch (format) {
        case ExportFormat::utf8: bytes = export_utf8(page); return true;
        case ExportFormat::ansi_art: bytes = export_ansi_art(page); return true;
        case ExportFormat::xbin: bytes = export_xbin(page); return true;
        case ExportFormat::binary: bytes = export_binary(page); return true;
        case ExportFormat::png:
            if (!installed_png_writer) {
                error = "PNG export is not built in";
                return false;
            }
            // The writer fills `error` itself when it fails.
            return installed_png_writer(page, png, bytes, error);
    }
    return false;
}

int export_write_file(const char* name, std::string_view bytes, const std::function<void(int)>& progress) {
    FileHandle file(file_open(name, "wb"));
    if (!file) return errno;
    // A hundred writes at most, so that the percentage moves as a save's does.
    const size_t step = std::max<size_t>(1, bytes.size() / 100);
    for (size_t done = 0; done < bytes.size(); done += step) {
        // Told before each piece goes out, so it starts at 0 and does not reach 100: 250 bytes go
        // in steps of 2, and the last call reports 248 * 100 / 250 = 99.
        if (progress) progress(static_cast<int>(done * 100 / bytes.size()));
        if (!file_write(file.get(), bytes.data() + done, std::min(step, bytes.size() - done))) break;
    }
    // A failed write only ends the loop; the caller's result is what file_close returns. The
    // release keeps the handle from closing the stream a second time.
    return file_close(file.release());
}

namespace {

// A page of the layout table as the export writers take it.
bool write_layout(FileStream* file, const PageImage& image, ExportFormat format) {
    ExportPage page;
    // The cells are viewed in place, so Cell must match the image's byte layout.
    page.cells = reinterpret_cast<const Cell*>(image.cells);
    page.width = image.width;
    page.rows = image.rows;
    page.bright_backgrounds = image.bright_backgrounds;
    page.colours = image.colours;
    page.palette = image.palette;
    if (image.sauce) page.metadata = export_metadata_of(*image.sauce);
    // The settings fill in only what the loaded record left empty; a missing title stays empty.
    if (page.metadata.author.empty()) page.metadata.author = settings().author;
    if (page.metadata.group.empty()) page.metadata.group = settings().group;
    std::string bytes, error;
    // The format is made in memory first, so nothing is written when it fails. The message in
    // `error` is dropped here and the caller sees only false.
    return export_page(page, format, PngOptions{}, bytes, error) &&
           file_write(file, bytes.data(), bytes.size());
}

}  // namespace

bool export_write_utf8_layout(FileStream* file, const PageImage& page) {
    return write_layout(file, page, ExportFormat::utf8);
}
bool export_write_ansi_art_layout(FileStream* file, const PageImage& page) {
    return write_layout(file, page, ExportFormat::ansi_art);
}
bool export_write_xbin_layout(FileStream* file, const PageImage& page) {
    return write_layout(file, page, ExportFormat::xbin);
}
bool export_write_binary_layout(FileStream* file, const PageImage& page) {
    return write_layout(file, page, ExportFormat::binary);
}
// Uses the default PngOptions, cells 8 pixels wide, and returns false while no PNG writer is
// installed.
bool export_write_png_layout(FileStream* file, const PageImage& page) {
    return write_layout(file, page, ExportFormat::png);
}
