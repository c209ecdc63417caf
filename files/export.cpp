// The export formats' table, the names export proposes, the SGR sequences of the
// text layouts, and the PNG writer the program installs.
#include "files/export.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <ctime>

#include "core/file_format.hpp"
#include "core/settings.hpp"
#include "files/file_layer.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"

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
    return export_formats[static_cast<int>(format)];
}

std::string export_file_name(std::string_view name, ExportFormat format) {
    // The extension starts at the last dot of the last component.
    const size_t component = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    const bool has_extension =
        dot != std::string_view::npos && (component == std::string_view::npos || dot > component);
    std::string base(has_extension ? name.substr(0, dot) : name);
    bool capitals = false, small = false;
    for (char c : base.substr(component == std::string_view::npos ? 0 : component + 1)) {
        capitals |= std::isupper(static_cast<unsigned char>(c)) != 0;
        small |= std::islower(static_cast<unsigned char>(c)) != 0;
    }
    std::string extension = format_info(export_format_info(format).layout)->extension;
    if (capitals && !small)
        for (char& c : extension) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return base + extension;
}

std::string export_sgr(uint8_t attribute, bool high_backgrounds) {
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

namespace {

PngWriter installed_png_writer = nullptr;

std::string today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[40];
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
    return font.size() % 256 == 0 && height >= 1 && height <= 32 ? static_cast<int>(height) : 0;
}

ExportMetadata export_metadata_of(const SauceInfo& sauce) {
    ExportMetadata metadata;
    metadata.file_font = sauce.file_font;
    if (!sauce.present) return metadata;
    metadata.title = sauce.title;
    metadata.author = sauce.author;
    metadata.group = sauce.group;
    metadata.date = sauce.date;
    metadata.comments = sauce.comments;
    if (sauce.data_type == SauceDataType::character || sauce.data_type == SauceDataType::binary_text) {
        metadata.looks = sauce.flags & sauce_looks_flags;
        metadata.font = sauce.font;
    }
    return metadata;
}

void export_text_looks(const ExportPage& page, ExportSauceType& type) {
    type.flags = static_cast<uint8_t>((page.bright_backgrounds ? sauce_flag_ice : 0) |
                                      (page.metadata.looks & sauce_looks_flags));
    type.font = page.metadata.font.empty() ? "IBM VGA" : page.metadata.font;
}

int export_page_rows(int page) {
    // A canvas is exported whole, as tall as it is.
    if (const PageSize size = document_page_size(page); size.canvas) return size.height;
    const int art_rows = page_record(page).art_rows;
    if (art_rows <= 0 || art_rows >= page_rows) return page_rows;
    const int width = editor.screen_width;
    const Cell* cells = document_page(page);
    for (int row = page_rows - 1; row >= art_rows; --row)
        for (int col = 0; col < width; ++col)
            if (!export_blank_on_black(cells[row * width + col])) return row + 1;
    return art_rows;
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
        if (progress) progress(static_cast<int>(done * 100 / bytes.size()));
        if (!file_write(file.get(), bytes.data() + done, std::min(step, bytes.size() - done))) break;
    }
    return file_close(file.release());
}

namespace {

// A page of the layout table as the export writers take it.
bool write_layout(FileStream* file, const PageImage& image, ExportFormat format) {
    ExportPage page;
    page.cells = reinterpret_cast<const Cell*>(image.cells);
    page.width = image.width;
    page.rows = image.rows;
    page.bright_backgrounds = image.bright_backgrounds;
    if (image.sauce) page.metadata = export_metadata_of(*image.sauce);
    if (page.metadata.author.empty()) page.metadata.author = settings().author;
    if (page.metadata.group.empty()) page.metadata.group = settings().group;
    std::string bytes, error;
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
bool export_write_png_layout(FileStream* file, const PageImage& page) {
    return write_layout(file, page, ExportFormat::png);
}
