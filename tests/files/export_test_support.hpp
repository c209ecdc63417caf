// Shared by the export tests: busy pages to export, and the readers no one here wrote
// (ansilove draws files, python3-pil compares the pictures).
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/display.hpp"
#include "file_test_support.hpp"
#include "files/export.hpp"

// Every character code and every attribute turns up; attributes change every few
// cells and neighbouring cells differ. `keep` filters the cells (e.g. to leave out
// what a layout writes differently).
inline std::vector<Cell> busy_cells(int width) {
    std::vector<Cell> cells(static_cast<size_t>(width) * 25);
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = Cell{static_cast<uint8_t>(i * 31 + 7), static_cast<uint8_t>(i / 5 * 37)};
    return cells;
}

inline ExportPage page_of(const std::vector<Cell>& cells, int width, bool bright) {
    ExportPage page;
    page.cells = cells.data();
    page.width = width;
    page.bright_backgrounds = bright;
    page.metadata.date = "19930305";
    return page;
}

inline bool have_program(const char* test) { return std::system(test) == 0; }
inline bool have_ansilove() { return have_program("command -v ansilove >/dev/null 2>&1"); }
inline bool have_pil() { return have_program("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1"); }

// Draws `input` with the ansilove command into `output`; true when it succeeded.
inline bool ansilove_draw(const std::string& input, const std::string& output,
                          const std::string& options = "") {
    const std::string command = "ansilove -q " + options + " -o " + output + " " + input + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// Empty when the two pictures have the same pixels, else what differs.
inline std::string pixel_difference(const std::string& a, const std::string& b) {
    const std::string command =
        "/usr/bin/python3 " MORVEX_SOURCE_DIR "/tests/files/same_pixels.py " + a + " " + b + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return "cannot run the comparison";
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    if (status != 0 && output.empty()) output = "the comparison failed";
    return status == 0 ? "" : output;
}

// The cells as the Normal layout writes them.
inline std::string normal_bytes(const std::vector<Cell>& cells) {
    return std::string(reinterpret_cast<const char*>(cells.data()), cells.size() * 2);
}

// A piece in colours past the 16, drawn through the document on the current page:
// full blocks, upper half blocks and blanks (so that each cell's foreground and
// background show in fixed places), in 24-bit and 256 colours, with some cells in
// the 16 alone and some with only one colour of their own. Each cell's attribute is
// the nearest of the 16, as the editor keeps it.
inline void put_colour_piece() {
    const int width = editor.screen_width;
    for (int y = 0; y < page_rows; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = y * width + x;
            static constexpr uint8_t glyphs[] = {0xDB, 0xDF, ' ', 0xDF, 'A'};
            const uint8_t ch = glyphs[(x + y) % 5];
            // Never 000001h to 00000Fh: ansilove takes such a t colour for one of its 16.
            CellColours colours{colour_rgb(x * 3 + 16, y * 10, (x * y) & 0xFF),
                                colour_rgb(255 - x * 3, (x * 7) & 0xFF, 40 + y * 8)};
            if (i % 7 == 3) colours.fg = colour_256(16 + i % 240);
            if (i % 11 == 5) colours.bg = colour_256(232 + i % 24);
            if (i % 13 == 0) colours.fg = colour_none;
            if (i % 17 == 1) colours.bg = colour_none;
            if (i % 19 == 2) colours = {};
            const uint8_t attr = static_cast<uint8_t>(i % 0x80);
            document_put_cell(i, Cell{ch, nearest_attribute(colours, attr, false)}, colours);
        }
}
