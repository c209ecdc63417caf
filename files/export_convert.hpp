// The converter behind `morvex --export`: reads each file in the layout Guess finds
// (or the one named), writes it in an export format, and reports each failure on
// its own line. It takes no terminal.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

#include "files/export.hpp"

struct ConvertRequest {
    ExportFormat format = ExportFormat::ansi_art;
    std::string output;  // empty: each name with the format's extension; "-": standard output
    std::string from;    // a layout name, or empty for Guess
    PngOptions png;
    std::vector<std::string> files;
};

// A file as the converter read it.
struct ConvertSource {
    std::vector<Cell> cells;  // width x rows
    int width = 80;
    int rows = 25;
    bool bright_backgrounds = false;
    ExportMetadata metadata;  // from the file's SAUCE record, where it had one
};

// Reads `name` in layout `from` (empty for Guess). False with a message on failure.
bool export_convert_read(const std::string& name, const std::string& from, ConvertSource& source,
                         std::string& error);
// The layout names --from takes, for the usage message.
std::string export_convert_layout_names();

// Converts every file of the request; messages ("morvex: NAME: why") go to `errors`,
// the bytes for "-o -" to `out`. Returns 0 when every file converted, else 1.
int export_convert(const ConvertRequest& request, FILE* out, FILE* errors);
