// The converter behind `morvex --export`: each file is read, exported and written
// through the file layer's safe save (or to standard output), one message a failure.
#include "files/export_convert.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>

#include "console/display.hpp"
#include "files/codec.hpp"
#include "files/formats.hpp"
#include "model/file_format.hpp"
#include "model/sauce.hpp"
#include "model/settings.hpp"
#include "platform/file_layer.hpp"

namespace {

bool is_standard_input(const std::string& name) { return name == convert_standard_input; }

// Standard input to its end, or as far as a file would be read, and one byte more
// to tell a longer input.
bool read_stream(FILE* in, std::vector<uint8_t>& bytes, std::string& error) {
    bytes.clear();
    uint8_t buffer[65536];
    while (bytes.size() <= art_file_max_size) {
        const size_t want = std::min(sizeof buffer, art_file_max_size + 1 - bytes.size());
        const size_t got = std::fread(buffer, 1, want, in);
        bytes.insert(bytes.end(), buffer, buffer + got);
        if (got < want) break;
    }
    if (!std::ferror(in)) return true;
    error = file_error_message(errno);
    return false;
}

// The file or standard input, as far as a page's load would read it; false with
// errno's message when it cannot be read. `cut` tells an input that went on further.
bool read_input(const std::string& name, FILE* in, std::vector<uint8_t>& bytes, bool& cut,
                std::string& error) {
    const bool read = is_standard_input(name) ? read_stream(in, bytes, error) : [&] {
        const int status = file_read_bytes(name.c_str(), art_file_max_size + 1, bytes);
        if (status != 0) error = file_error_message(status);
        return status == 0;
    }();
    cut = read && bytes.size() > art_file_max_size;
    if (cut) bytes.resize(art_file_max_size);
    return read;
}

// True when `target` is the very file `input` names: the same device and inode, so
// that "./a.ans", an absolute path, "d/../a.ans", a symbolic and a hard link all count.
bool is_same_file(const std::string& target, const std::string& input) {
    struct stat out, in;
    return stat(resolve_path(target).c_str(), &out) == 0 && stat(resolve_path(input).c_str(), &in) == 0 &&
           out.st_dev == in.st_dev && out.st_ino == in.st_ino;
}

// Writes one converted file; false with the reason.
bool write_output(const std::string& target, const std::string& bytes, FILE* out, std::string& error) {
    if (target == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0)
            return true;
        error = std::string("standard output: ") + file_error_message(errno);
        return false;
    }
    const int status = export_write_file(target.c_str(), bytes, nullptr);
    if (status != 0) error = target + ": " + file_error_message(status);
    return status == 0;
}

// The name a message gives the input.
const char* shown_name(const std::string& name) {
    return is_standard_input(name) ? "standard input" : name.c_str();
}

bool convert_one(const ConvertRequest& request, const std::string& name, FILE* in, FILE* out, FILE* errors,
                 std::string& error) {
    // Standard input has no name to give the output: it goes to standard output.
    const std::string target = !request.output.empty()   ? request.output
                               : is_standard_input(name) ? "-"
                                                         : export_file_name(name, request.format);
    if (target != "-" && !is_standard_input(name) && is_same_file(target, name)) {
        error = "the output would replace the file itself; name another with -o";
        return false;
    }
    ConvertSource source;
    const bool read = export_convert_read(name, request.from, in, source, error);
    // The rest is left out as a page's load leaves it, but not without a word.
    if (source.cut)
        std::fprintf(errors, "morvex: %s: only the first %zu MiB were read\n", shown_name(name),
                     art_file_max_size >> 20);
    if (!read) return false;
    ExportPage page = export_page_of(source);
    page.ansi_colours = request.ansi_colours;
    if (page.metadata.author.empty()) page.metadata.author = settings().author;
    if (page.metadata.group.empty()) page.metadata.group = settings().group;
    // As in the editor, colours a format cannot keep are not lost without a word.
    if (const char* loss = export_colour_loss_message(export_format_info(request.format).layout, page))
        std::fprintf(errors, "morvex: %s: %s\n", shown_name(name), loss);
    std::string bytes;
    if (!export_page(page, request.format, request.png, bytes, error)) return false;
    return write_output(target, bytes, out, error);
}

}  // namespace

namespace {

// The names --from takes: each layout's name in lower case with '-' for a blank
// ("ansi-colour", "utf-8-ansi"), and the export formats' short names.
std::string layout_key(const char* name) {
    std::string key;
    for (const char* p = name; *p; ++p) key += *p == ' ' ? '-' : static_cast<char>(std::tolower(*p));
    return key;
}

bool layout_named(const std::string& name, FileFormat& format) {
    for (const FormatInfo& info : format_infos())
        if (layout_key(info.name) == name && info.format != format_png) return format = info.format, true;
    const ExportFormatInfo* short_name = export_format_named(name);
    if (short_name && short_name->layout != format_png) return format = short_name->layout, true;
    return false;
}

// MORVEX's own layouts, which the editor reads as streams: the cells as the loader
// would put them on a page.
bool read_own_layout(FileFormat format, std::span<const uint8_t> bytes, int width, ArtImage& image,
                     std::string& error) {
    const size_t page = page_size_of(width);
    image.width = width;
    image.rows = page_rows;
    if (format == format_normal || format == format_character) {
        const bool normal = format == format_normal;
        const size_t want = normal ? page : page / 2 - 1;
        if (bytes.size() != want) {
            error = std::string("not a ") + format_name(format) + " screen file: " + std::to_string(want) +
                    " bytes at " + std::to_string(width) + " columns";
            return false;
        }
        for (int i = 0; i < page_cells_of(width); ++i)
            if (normal)
                image.at(i / width, i % width) = Cell{bytes[2 * i], bytes[2 * i + 1]};
            else if (static_cast<size_t>(i) < want)
                image.at(i / width, i % width).ch = bytes[i];
        return true;
    }
    static CompressedContent content;
    if (!compressed_decode(bytes.data(), bytes.size(), content)) {
        error = "Not a valid compressed screen file";
        return false;
    }
    // The editor takes a protected page over only when its code is typed; so the
    // converter, which asks nothing, leaves it.
    if (content.security) {
        error = "protected by an access code; open it in MORVEX, which asks for the code";
        return false;
    }
    for (int i = 0; i < page_cells_of(width); ++i)
        image.at(i / width, i % width) = Cell{content.cells[2 * i], content.cells[2 * i + 1]};
    return true;
}

// The layout --from names, or Guess for none; false with a message for a bad name.
bool from_layout(const std::string& from, FileFormat& format, std::string& error) {
    format = format_guess;
    if (from.empty() || layout_named(from, format)) return true;
    error = "unknown layout '" + from + "': " + export_convert_layout_names();
    return false;
}

}  // namespace

ExportPage export_page_of(const ConvertSource& source) {
    ExportPage page;
    page.cells = source.cells.data();
    page.width = source.width;
    page.rows = source.rows;
    page.bright_backgrounds = source.bright_backgrounds;
    page.metadata = source.metadata;
    page.colours = &source.colours;
    page.palette = &source.palette;
    return page;
}

std::string export_convert_layout_names() {
    std::string names;
    for (const FormatInfo& info : format_infos())
        if (info.format != format_png && info.format != format_guess)
            names += (names.empty() ? "" : ", ") + layout_key(info.name);
    return names;
}

bool export_convert_read(const std::string& name, const std::string& from, FILE* in, ConvertSource& source,
                         std::string& error) {
    // A bad --from is told before standard input is read.
    FileFormat format = format_guess;
    if (!from_layout(from, format, error)) return false;
    static std::vector<uint8_t> bytes;
    return read_input(name, in, bytes, source.cut, error) &&
           export_convert_decode(bytes, from, source, error);
}

bool export_convert_decode(std::span<const uint8_t> bytes, const std::string& from, ConvertSource& source,
                           std::string& error) {
    FileFormat format = format_guess;
    if (!from_layout(from, format, error)) return false;
    // A page of 40 columns says so by its record, or by the length of its cells.
    size_t content_length = 0;
    SauceInfo sauce = sauce_read(bytes, &content_length);
    const bool forty = (sauce.present && sauce.width() == 40) || content_length == page_size_of(40) ||
                       content_length == page_size_of(40) / 2 - 1;
    const int width = forty ? 40 : 80;
    if (format == format_guess) format = guess_layout(bytes, width);
    if (format == format_guess) {
        error = not_a_layout_message();
        return false;
    }
    static ArtImage image;
    image = ArtImage{};
    const FileLayout* layout = find_layout(format);
    const bool art = layout && layout->read;
    // MORVEX's ANSI colour files are ANSI art to the reader: no line ends, autowrap.
    const FileLayout* reader = format == format_ansi ? find_layout(format_ansi_art) : art ? layout : nullptr;
    if (reader ? !read_art(*reader, bytes, width, image, sauce, error)
               : !read_own_layout(format, bytes, width, image, error))
        return false;
    source.width = image.width;
    source.rows = std::max(1, image.kept_rows());
    source.bright_backgrounds = image.ice;
    source.metadata = export_metadata_of(sauce);
    source.cells.resize(static_cast<size_t>(source.width) * source.rows);
    source.colours.clear();
    source.palette = image.palette;
    for (int row = 0; row < source.rows; ++row)
        for (int col = 0; col < source.width; ++col) {
            const size_t at = static_cast<size_t>(row) * source.width + col;
            source.cells[at] = image.at(row, col);
            if (!image.colours.empty()) source.colours.set(at, image.colours_at(row, col));
        }
    return true;
}

int export_convert(const ConvertRequest& request, FILE* in, FILE* out, FILE* errors) {
    int failed = 0;
    for (const std::string& name : request.files) {
        std::string error;
        if (convert_one(request, name, in, out, errors, error)) continue;
        std::fprintf(errors, "morvex: %s: %s\n", shown_name(name), error.c_str());
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}
