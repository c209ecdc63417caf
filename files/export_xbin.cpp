// XBin export: the header, the 16-colour palette, the font the page's file brought
// if any (else none, and viewers use their 8 x 16 VGA font), the cells plain or
// run-length compressed, and a SAUCE record.
#include <algorithm>
#include <string>

#include "files/export.hpp"

namespace {

// The VGA's 16 colours in its 6-bit DAC steps, in PC colour order.
constexpr uint8_t vga_palette[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
};

enum RunKind : uint8_t { run_plain = 0x00, run_character = 0x40, run_attribute = 0x80, run_both = 0xC0 };
constexpr int longest_run = 64;

// How many cells from `cells` on (at most `left`, at most a run) `same` holds for.
template <typename Same>
int run_length(const Cell* cells, int left, Same same) {
    int n = 1;
    while (n < left && n < longest_run && same(cells[0], cells[n])) ++n;
    return n;
}

void put_run_header(std::string& out, RunKind kind, int count) {
    out += static_cast<char>(kind | (count - 1));
}

// The best compressed run starting at `cells`, as the bytes it saves over plain
// cells (0 or less when none saves anything) and its kind and length.
struct Run {
    RunKind kind = run_plain;
    int length = 1;
    int saving = 0;
};
Run best_run(const Cell* cells, int left) {
    const int both = run_length(cells, left, [](Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; });
    const int character = run_length(cells, left, [](Cell a, Cell b) { return a.ch == b.ch; });
    const int attribute = run_length(cells, left, [](Cell a, Cell b) { return a.attr == b.attr; });
    // A run costs its header and its shared bytes; plain cells cost two bytes each.
    Run best;
    const Run candidates[] = {{run_both, both, 2 * both - 3},
                              {run_character, character, character - 2},
                              {run_attribute, attribute, attribute - 2}};
    for (const Run& run : candidates)
        if (run.saving > best.saving) best = run;
    return best;
}

void put_plain_cells(std::string& out, const Cell* cells, int count) {
    put_run_header(out, run_plain, count);
    for (int i = 0; i < count; ++i) {
        out += static_cast<char>(cells[i].ch);
        out += static_cast<char>(cells[i].attr);
    }
}

void put_run(std::string& out, const Cell* cells, const Run& run) {
    put_run_header(out, run.kind, run.length);
    if (run.kind == run_both) {
        out += static_cast<char>(cells[0].ch);
        out += static_cast<char>(cells[0].attr);
        return;
    }
    const bool shared_character = run.kind == run_character;
    out += static_cast<char>(shared_character ? cells[0].ch : cells[0].attr);
    for (int i = 0; i < run.length; ++i)
        out += static_cast<char>(shared_character ? cells[i].attr : cells[i].ch);
}

// Runs never cross a row's end, so that each row can be read on its own.
void compress_row(std::string& out, const Cell* cells, int width) {
    int plain_start = 0, x = 0;
    while (x < width) {
        const Run run = best_run(cells + x, width - x);
        if (run.saving <= 0 && x - plain_start < longest_run) {
            ++x;
            continue;
        }
        if (x > plain_start) put_plain_cells(out, cells + plain_start, x - plain_start);
        if (run.saving > 0) {
            put_run(out, cells + x, run);
            x += run.length;
        }
        plain_start = x;
    }
    if (x > plain_start) put_plain_cells(out, cells + plain_start, x - plain_start);
}

}  // namespace

std::string export_xbin(const ExportPage& page, bool compressed) {
    std::string out = "XBIN\x1a";
    out += static_cast<char>(page.width & 0xFF);
    out += static_cast<char>(page.width >> 8);
    out += static_cast<char>(page.rows & 0xFF);
    out += static_cast<char>(page.rows >> 8);
    const std::vector<uint8_t>& font = page.metadata.file_font;
    const bool has_font = export_font_height(font) > 0;
    out += static_cast<char>(has_font ? export_font_height(font) : 16);
    uint8_t flags = 0x01;  // a palette follows
    if (has_font) flags |= 0x02;
    if (compressed) flags |= 0x04;
    if (page.bright_backgrounds) flags |= 0x08;
    out += static_cast<char>(flags);
    for (const auto& rgb : vga_palette)
        for (uint8_t level : rgb) out += static_cast<char>(level);
    if (has_font) out.append(font.begin(), font.end());
    for (int row = 0; row < page.rows; ++row) {
        const Cell* cells = page.cells + row * page.width;
        if (compressed) {
            compress_row(out, cells, page.width);
            continue;
        }
        for (int x = 0; x < page.width; ++x) {
            out += static_cast<char>(cells[x].ch);
            out += static_cast<char>(cells[x].attr);
        }
    }
    ExportSauceType type;
    // XBin's record repeats the size; it has no flags and no font name (bright
    // backgrounds are a header flag, and a font, when there is one, is in the file).
    type.data_type = 6;
    type.tinfo1 = static_cast<uint16_t>(page.width);
    type.tinfo2 = static_cast<uint16_t>(page.rows);
    return out + export_sauce(out.size(), page.metadata, type);
}
