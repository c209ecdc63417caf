// Conversions between the clipboard and text: export's UTF-8 writer out, the art
// layouts' readers in. A terminal sends a pasted line end as CR, which the art
// reader would take as no line end at all, so every CR, LF and CR LF becomes LF.
#include "draw/clipboard_text.hpp"

#include <algorithm>
#include <memory>
#include <span>

#include "console/console.hpp"
#include "draw/clipboard.hpp"
#include "files/export.hpp"
#include "files/formats.hpp"
#include "model/state.hpp"

namespace {

std::string with_line_feeds(std::string_view pasted) {
    std::string text;
    text.reserve(pasted.size());
    for (size_t i = 0; i < pasted.size(); ++i) {
        if (pasted[i] == '\r') {
            text += '\n';
            if (i + 1 < pasted.size() && pasted[i + 1] == '\n') ++i;
        } else {
            text += pasted[i];
        }
    }
    return text;
}

bool written(const Cell& cell) { return !(cell.ch == ' ' && cell.attr == 0x07); }

}  // namespace

std::string clipboard_text(const Clipboard& clip) {
    ExportPage page;
    page.cells = clip.cells.data();
    page.width = clip.columns;
    page.rows = clip.rows;
    page.bright_backgrounds = editor.bright_backgrounds != 0;
    // The cells' colours past the 16 go as 38;2 and 38;5, as the UTF-8 export writes them.
    ExtendedPlane colours;
    for (size_t k = 0; k < clip.colours.size(); ++k) colours.set(k, clip.colours[k]);
    page.colours = &colours;
    return export_utf8(page);
}

void clipboard_text_offer(const Clipboard& clip) {
    if (!clip.empty()) console_set_clipboard(clipboard_text(clip));
}

std::optional<Clipboard> clipboard_text_read(std::string_view pasted) {
    const std::string text = with_line_feeds(pasted.substr(0, std::min(pasted.size(), art_file_max_size)));
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const FileLayout* layout = find_layout(text_art_layout(bytes));
    if (!layout || !layout->read) return std::nullopt;
    // The image is large: it lives on the heap, not on the editor's stack.
    auto image = std::make_unique<ArtImage>();
    image->width = art_max_columns;
    SauceInfo sauce;
    std::string error;
    if (!read_art(*layout, bytes, art_max_columns, *image, sauce, error)) return std::nullopt;
    int columns = 0, rows = 0;
    for (int row = 0; row < image->kept_rows(); ++row)
        for (int col = 0; col < art_max_columns; ++col)
            if (written(image->at(row, col))) columns = std::max(columns, col + 1), rows = row + 1;
    if (columns == 0) return std::nullopt;
    Clipboard clip;
    clip.columns = columns;
    clip.rows = rows;
    for (int row = 0; row < rows; ++row)
        for (int col = 0; col < columns; ++col) {
            const Cell cell = image->at(row, col);
            clip.cells.push_back(cell);
            const bool box = cell.ch >= 0xB3 && cell.ch <= 0xDA;
            clip.codes.push_back(box ? line_code_for_glyph[cell.ch - 0xB3] : 0);
            if (!image->colours.empty()) clip.colours.push_back(image->colours_at(row, col));
        }
    return clip;
}
