// XBin export: the header, the 16-colour palette, the font the page's file brought
// if any (else none, and viewers use their 8 x 16 VGA font), the cells plain or
// run-length compressed, and a SAUCE record. A page with colours past the 16 that
// shows 16 colours at most gets them as its palette, its attributes renumbered.
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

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

// A palette of at most 16 colours and the cells' attributes as indices into it.
struct OwnColours {
    std::array<uint32_t, 16> rgb{};
    int used = 0;
    std::vector<Cell> cells;
};

// The index of `rgb` among the palette's first `limit` entries, added there if need
// be; -1 when it is not there and there is no room.
int palette_index(OwnColours& own, uint32_t rgb, int limit) {
    for (int i = 0; i < std::min(own.used, limit); ++i)
        if (own.rgb[i] == rgb) return i;
    if (own.used >= limit) return -1;
    own.rgb[own.used] = rgb;
    return own.used++;
}

// The page's colours as a palette of its own, or nothing when they do not fit: the
// backgrounds take the first entries, as only 8 are backgrounds where bit 7 blinks.
// `start` is the palette the page's file came with, whose numbering goes back as it was.
std::optional<OwnColours> own_colours(const ExportPage& page, const PagePalette* start = nullptr) {
    OwnColours own;
    if (start && start->present) own.rgb = start->rgb, own.used = 16;
    const size_t count = static_cast<size_t>(page.width) * page.rows;
    own.cells.assign(page.cells, page.cells + count);
    const int backgrounds = page.bright_backgrounds ? 16 : 8;
    for (size_t i = 0; i < count; ++i)
        if (palette_index(own, export_cell_rgb(page, i).bg, backgrounds) < 0) return std::nullopt;
    for (size_t i = 0; i < count; ++i) {
        const CellRgb rgb = export_cell_rgb(page, i);
        const int fg = palette_index(own, rgb.fg, 16);
        if (fg < 0) return std::nullopt;
        const int bg = palette_index(own, rgb.bg, backgrounds);
        const uint8_t blink = page.bright_backgrounds ? 0 : own.cells[i].attr & 0x80;
        own.cells[i].attr = static_cast<uint8_t>(blink | bg << 4 | fg);
    }
    return own;
}

bool has_extended_cells(const ExportPage& page) { return page.colours && !page.colours->empty(); }
bool has_palette(const ExportPage& page) { return page.palette && page.palette->present; }

// The palette the page's cells are numbered by: the one its file came with when every
// cell's colours are in it, else one of the cells' own colours, else none (the VGA's).
std::optional<OwnColours> xbin_colours(const ExportPage& page) {
    if (has_palette(page))
        if (auto own = own_colours(page, page.palette)) return own;
    if (has_extended_cells(page)) return own_colours(page);
    return std::nullopt;
}

void put_palette(std::string& out, const OwnColours* own) {
    for (int i = 0; i < 16; ++i) {
        if (!own) {
            for (uint8_t level : vga_palette[i]) out += static_cast<char>(level);
            continue;
        }
        // 8-bit levels go to the DAC's 6 bits as a VGA would take them.
        const uint32_t rgb = own->rgb[i];
        for (int shift = 16; shift >= 0; shift -= 8) out += static_cast<char>((rgb >> shift & 0xFF) >> 2);
    }
}

}  // namespace

bool export_xbin_keeps_colours(const ExportPage& page) {
    return !has_extended_cells(page) || xbin_colours(page).has_value();
}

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
    const std::optional<OwnColours> own = xbin_colours(page);
    put_palette(out, own ? &*own : nullptr);
    if (has_font) out.append(font.begin(), font.end());
    const Cell* page_cells = own ? own->cells.data() : page.cells;
    for (int row = 0; row < page.rows; ++row) {
        const Cell* cells = page_cells + row * page.width;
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
