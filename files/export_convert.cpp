// The converter behind `morvex --export`: each file is read, exported and written
// through the file layer's safe save (or to standard output), one message a failure.
#include "files/export_convert.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "core/settings.hpp"
#include "files/codec.hpp"
#include "files/file_layer.hpp"

namespace {

// The whole file; false with errno's message when it cannot be read.
bool read_whole_file(const std::string& name, std::string& bytes, std::string& error) {
    FileStream* file = file_open(name.c_str(), "rb");
    if (!file) {
        error = file_error_message(errno);
        return false;
    }
    for (int c; (c = file_getc(file)) != -1;) bytes += static_cast<char>(c);
    const int read_error = file_error(file);
    file_close(file);
    if (read_error != 0) error = file_error_message(read_error);
    return read_error == 0;
}

bool is_same_file(const std::string& a, const std::string& b) {
    return resolve_path(a) == resolve_path(b);
}

// Writes one converted file; false with the reason.
bool write_output(const std::string& target, const std::string& bytes, FILE* out, std::string& error) {
    if (target == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && std::fflush(out) == 0) return true;
        error = std::string("standard output: ") + file_error_message(errno);
        return false;
    }
    const int status = export_write_file(target.c_str(), bytes, nullptr);
    if (status != 0) error = target + ": " + file_error_message(status);
    return status == 0;
}

bool convert_one(const ConvertRequest& request, const std::string& name, FILE* out, std::string& error) {
    const std::string target = request.output.empty() ? export_file_name(name, request.format) : request.output;
    if (target != "-" && is_same_file(target, name)) {
        error = "the output would replace the file itself; name another with -o";
        return false;
    }
    ConvertSource source;
    if (!export_convert_read(name, request.from, source, error)) return false;
    ExportPage page;
    page.cells = source.cells.data();
    page.width = source.width;
    page.rows = source.rows;
    page.bright_backgrounds = source.bright_backgrounds;
    page.metadata = source.metadata;
    if (page.metadata.author.empty()) page.metadata.author = settings().author;
    if (page.metadata.group.empty()) page.metadata.group = settings().group;
    std::string bytes;
    if (!export_page(page, request.format, request.png, bytes, error)) return false;
    return write_output(target, bytes, out, error);
}

}  // namespace

std::string export_convert_layout_names() { return "normal, compressed"; }

bool export_convert_read(const std::string& name, const std::string& from, ConvertSource& source,
                         std::string& error) {
    std::string bytes;
    if (!read_whole_file(name, bytes, error)) return false;
    const bool normal = from == "normal" || (from.empty() && (bytes.size() == 4000 || bytes.size() == 2000));
    if (normal) {
        if (bytes.size() != 4000 && bytes.size() != 2000) {
            error = "not a Normal screen file (4000 or 2000 bytes)";
            return false;
        }
        source.width = bytes.size() == 4000 ? 80 : 40;
        source.rows = 25;
        source.cells.resize(bytes.size() / 2);
        std::memcpy(source.cells.data(), bytes.data(), bytes.size());
        return true;
    }
    if (!from.empty() && from != "compressed") {
        error = "unknown layout '" + from + "'";
        return false;
    }
    static CompressedContent content;
    const int status = read_compressed_file(name.c_str(), content);
    if (status != 1) {
        error = status == 0 ? file_error_message(errno) : "not a screen file MORVEX can read";
        return false;
    }
    source.width = 80;
    source.rows = 25;
    source.cells.resize(2000);
    std::memcpy(source.cells.data(), content.cells, 4000);
    return true;
}

int export_convert(const ConvertRequest& request, FILE* out, FILE* errors) {
    int failed = 0;
    for (const std::string& name : request.files) {
        std::string error;
        if (convert_one(request, name, out, error)) continue;
        std::fprintf(errors, "morvex: %s: %s\n", name.c_str(), error.c_str());
        ++failed;
    }
    return failed == 0 ? 0 : 1;
}
