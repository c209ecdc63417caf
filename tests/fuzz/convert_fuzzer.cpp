// Any bytes as a file or standard input of `morvex --export`: read by Guess and in
// every layout --from names, and what was read written in every format but PNG. A
// refusal always says why, and what is read has the cells its size says.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "files/export_convert.hpp"

namespace {

std::vector<std::string> layouts() {
    std::vector<std::string> names{""};
    const std::string list = export_convert_layout_names();
    for (size_t at = 0; at < list.size();) {
        const size_t comma = std::min(list.find(", ", at), list.size());
        names.push_back(list.substr(at, comma - at));
        at = comma + 2;
    }
    return names;
}

void convert(const ConvertSource& source) {
    if (source.width != 80 && source.width != 40) std::abort();
    if (source.rows < 1 || source.cells.size() != static_cast<size_t>(source.width) * source.rows)
        std::abort();
    const ExportPage page = export_page_of(source);
    for (const ExportFormatInfo& info : export_formats) {
        std::string bytes, error;
        if (info.format != ExportFormat::png) export_page(page, info.format, PngOptions{}, bytes, error);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<std::string> names = layouts();
    static ConvertSource source;
    std::string error;
    for (const std::string& from : names) {
        error.clear();
        if (export_convert_decode({data, size}, from, source, error))
            convert(source);
        else if (error.empty())
            std::abort();
    }
    // Standard input: the same bytes through the stream the converter reads.
    if (size == 0) return 0;
    FILE* in = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!in) return 0;
    error.clear();
    if (export_convert_read(convert_standard_input, "", in, source, error))
        convert(source);
    else if (error.empty())
        std::abort();
    std::fclose(in);
    return 0;
}
