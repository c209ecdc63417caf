// The converter behind `morvex --export`: reads each file in the layout Guess finds
// (or the one named), writes it in an export format, and reports each failure on
// its own line. It takes no terminal.
#pragma once
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "files/export.hpp"

struct ConvertRequest {
    ExportFormat format = ExportFormat::ansi_art;
    std::string output;  // empty: each name with the format's extension (standard input's
                         // to standard output); "-": standard output
    std::string from;    // a layout name, or empty for Guess
    PngOptions png;
    std::vector<std::string> files;  // "-" is standard input
    // --ansi-colours: how ANSI art writes colours past the 16.
    AnsiColours ansi_colours = AnsiColours::pablo_t;
};

// The name that stands for standard input among the files.
constexpr const char* convert_standard_input = "-";

// A file as the converter read it.
struct ConvertSource {
    std::vector<Cell> cells;  // width x rows
    int width = 80;
    int rows = 25;
    bool bright_backgrounds = false;
    ExportMetadata metadata;  // from the file's SAUCE record, where it had one
    bool cut = false;         // the input went on past the most MORVEX reads of a file
    ExtendedPlane colours;    // the cells' colours past the 16, by the index of `cells`
    PagePalette palette;      // the file's own 16 colours, where it had them
};

// The page an export writes of what was read; it points into `source`.
ExportPage export_page_of(const ConvertSource& source);

// Reads `name` in layout `from` (empty for Guess); "-" reads `in` to its end. Either
// is read as far as the editor's loader reads a file (art_file_max_size), and
// `source.cut` tells one that was longer. False with a message on failure.
bool export_convert_read(const std::string& name, const std::string& from, FILE* in, ConvertSource& source,
                         std::string& error);
// Decodes a file's whole bytes in layout `from` (empty for Guess), as
// export_convert_read does once it has read them.
bool export_convert_decode(std::span<const uint8_t> bytes, const std::string& from, ConvertSource& source,
                           std::string& error);
// The layout names --from takes, for the usage message.
std::string export_convert_layout_names();

// Converts every file of the request, "-" from `in`; messages ("morvex: NAME: why") go
// to `errors`, the bytes for standard output to `out`. Returns 0 when every file
// converted, else 1; an input cut at the size limit is warned of and still converts.
int export_convert(const ConvertRequest& request, FILE* in, FILE* out, FILE* errors);
