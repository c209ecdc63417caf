// The export formats' table, the names export proposes, the SGR sequences of the
// text layouts, and the PNG writer the program installs.
#include "files/export.hpp"

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <ctime>

#include "files/file_layer.hpp"
#include "files/screen_files.hpp"

const ExportFormatInfo export_formats[export_format_count] = {
    {ExportFormat::utf8, "utf8", "UTF-8 ANSI", ".utf8.ans"},
    {ExportFormat::ansi_art, "ans", "ANSI art", ".ans"},
    {ExportFormat::xbin, "xb", "XBin", ".xb"},
    {ExportFormat::binary, "bin", "Binary text", ".bin"},
    {ExportFormat::png, "png", "PNG picture", ".png"},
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
    const bool has_extension = dot != std::string_view::npos && (component == std::string_view::npos || dot > component);
    std::string base(has_extension ? name.substr(0, dot) : name);
    bool capitals = false, small = false;
    for (char c : base.substr(component == std::string_view::npos ? 0 : component + 1)) {
        capitals |= std::isupper(static_cast<unsigned char>(c)) != 0;
        small |= std::islower(static_cast<unsigned char>(c)) != 0;
    }
    std::string extension = export_format_info(format).extension;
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

// A text field of the record: the text, cut or padded with `pad` to `size` bytes.
void put_field(std::string& record, std::string_view text, size_t size, char pad) {
    record += text.substr(0, size);
    record.append(size - std::min(size, text.size()), pad);
}

void put_number(std::string& record, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record += static_cast<char>((value >> (8 * i)) & 0xFF);
}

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
    std::string tail = "\x1a";
    const size_t comments = std::min<size_t>(metadata.comments.size(), 255);
    if (comments > 0) {
        tail += "COMNT";
        for (size_t i = 0; i < comments; ++i) put_field(tail, metadata.comments[i], 64, ' ');
    }
    tail += "SAUCE00";
    put_field(tail, metadata.title, 35, ' ');
    put_field(tail, metadata.author, 20, ' ');
    put_field(tail, metadata.group, 20, ' ');
    put_field(tail, metadata.date.empty() ? today() : metadata.date, 8, ' ');
    put_number(tail, static_cast<uint32_t>(data_size), 4);
    put_number(tail, type.data_type, 1);
    put_number(tail, type.file_type, 1);
    put_number(tail, type.tinfo1, 2);
    put_number(tail, type.tinfo2, 2);
    put_number(tail, 0, 4);
    put_number(tail, static_cast<uint32_t>(comments), 1);
    put_number(tail, type.flags, 1);
    put_field(tail, type.font, 22, '\0');
    return tail;
}

void export_install_png_writer(PngWriter writer) { installed_png_writer = writer; }
PngWriter export_png_writer() { return installed_png_writer; }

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
