// PNG export: the writer behind the export formats' PNG entry, in the program only.
#pragma once
#include <string>

#include "files/export.hpp"

bool export_png(const ExportPage& page, const PngOptions& options, std::string& png, std::string& error);
