// Binary text export: the page's cells exactly as the Normal layout holds them, then
// 1Ah and a SAUCE record that gives the width, so that viewers need not guess it.
#include <string>

#include "files/export.hpp"

std::string export_binary(const ExportPage& page) {
    std::string out(reinterpret_cast<const char*>(page.cells),
                    static_cast<size_t>(page.width) * page.rows * 2);
    ExportSauceType type;
    type.data_type = 5;  // binary text: the file type is half the width
    type.file_type = static_cast<uint8_t>(page.width / 2);
    export_text_looks(page, type);
    return out + export_sauce(out.size(), page.metadata, type);
}
