// The editor's records and their initial values, the line connection tables,
// the dialog colours with the colour file, and the display cursor.
#include "model/state.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "model/settings.hpp"
#include "platform/file_layer.hpp"

EditorState editor;
uint8_t access_code[access_code_length];
const uint8_t scramble_constant = 0x5A;
std::span<uint8_t> restore_buffer;
AreaOperation area_operation;
std::span<uint8_t> line_draw_map;

const std::array<uint8_t, 81> line_glyph_for_code = {
    0x20, 0xC4, 0xCD, 0xC4, 0xC4, 0xCD, 0xCD, 0xCD, 0xCD, 0xB3, 0xDA, 0xD5, 0xBF, 0xC2, 0xD1, 0xB8, 0xD1,
    0xD1, 0xBA, 0xD6, 0xC9, 0xB7, 0xD2, 0xCB, 0xBB, 0xCB, 0xCB, 0xB3, 0xC0, 0xD4, 0xD9, 0xC1, 0xCF, 0xBE,
    0xCF, 0xCF, 0xB3, 0xC3, 0xC6, 0xB4, 0xC5, 0xD8, 0xB5, 0xD8, 0xD8, 0xBA, 0xC7, 0xCC, 0xB6, 0xD7, 0xCE,
    0xB9, 0xCE, 0xCE, 0xBA, 0xD3, 0xC8, 0xBD, 0xD0, 0xCA, 0xBC, 0xCA, 0xCA, 0xBA, 0xC7, 0xCC, 0xB6, 0xD7,
    0xCE, 0xB9, 0xCE, 0xCE, 0xBA, 0xC7, 0xCC, 0xB6, 0xD7, 0xCE, 0xB9, 0xCE, 0xCE};

const std::array<uint8_t, 40> line_code_for_glyph = {36, 39, 42, 75, 21, 15, 78, 72, 24, 60, 57, 33, 12, 28,
                                                     31, 13, 37, 4,  40, 38, 73, 56, 20, 62, 26, 74, 8,  80,
                                                     35, 58, 17, 22, 55, 29, 11, 19, 76, 44, 30, 10};

static constexpr std::array<uint8_t, ui_colour_count> built_in_ui_colours = {
    0x70, 0x17, 0x47, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17, 0x17,
    0x17, 0x20, 0x17, 0x17, 0x47, 0x47, 0x20, 0x17, 0x17, 0x17, 0x20, 0x20, 0x20,
    0x20, 0x20, 0x4E, 0x17, 0x17, 0x1F, 0x20, 0x20, 0x17, 0x20, 0x20, 0x17, 0x17};
std::array<uint8_t, ui_colour_count> ui_colours = built_in_ui_colours;

const char* paint_flag_name(PaintFlag flag) {
    switch (flag) {
        case PaintFlag::symbols: return "Symbols";
        case PaintFlag::colours: return "Colours";
        default: return "Off";
    }
}

void set_line_code(int index, uint8_t glyph) {
    if (index < 0 || static_cast<size_t>(index) >= line_draw_map.size()) return;
    line_draw_map[index] = (glyph >= 0xB3 && glyph <= 0xDA) ? line_code_for_glyph[glyph - 0xB3] : 0;
}

namespace {

// Half-block mode 1 splits rows and mode 2 columns: a mode's plot units are its
// axis doubled. The factor is 2 or, to leave the mode, a halving.
void scale_axis(int mode, bool up) {
    auto scale = [up](PlotUnit& v) { v = static_cast<PlotUnit>(up ? v * 2 : v >> 1); };
    if (mode == 1) {
        scale(editor.cursor_y);
        scale(area_operation.first_anchor.y);
        scale(area_operation.second_anchor.y);
    } else if (mode == 2) {
        scale(editor.cursor_x);
        scale(area_operation.first_anchor.x);
        scale(area_operation.second_anchor.x);
    }
}

}  // namespace

void set_half_block_geometry(int mode) {
    if (editor.seen_half_block_mode != mode) {
        scale_axis(editor.seen_half_block_mode, false);
        scale_axis(mode, true);
        editor.seen_half_block_mode = static_cast<uint8_t>(mode);
    }
    editor.plot_rows = static_cast<PlotUnit>(mode == 1 ? 2 * editor.page_height : editor.page_height);
    editor.plot_columns = static_cast<PlotUnit>(mode == 2 ? 2 * editor.screen_width : editor.screen_width);
}

void settle_half_block_geometry() {
    if (editor.half_block_mode != editor.seen_half_block_mode)
        set_half_block_geometry(editor.half_block_mode);
}

CellPosition cell_under(int x, int y) {
    if (editor.half_block_mode == 1) return {x, y >> 1};
    if (editor.half_block_mode == 2) return {x >> 1, y};
    return {x, y};
}

bool cell_on_page(CellPosition cell) {
    return cell.col >= 0 && cell.col < editor.screen_width && cell.row >= 0 && cell.row < editor.page_height;
}

void place_cursor(int x, int y) { console_set_cursor(editor.current_page, x, y); }

// One colour line: leading blanks, an optional sign and the digits up to the first
// other character; the slot keeps the low 8 bits. The sum wraps rather than overflows.
static uint8_t parse_colour_line(const char* line, size_t length) {
    size_t i = 0;
    while (i < length && (line[i] == ' ' || line[i] == '\t')) ++i;
    bool negative = false;
    if (i < length && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
    uint32_t value = 0;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i) value = value * 10 + (line[i] - '0');
    if (negative) value = 0u - value;
    return static_cast<uint8_t>(value & 0xFF);
}

// Lines of at most 255 characters: a longer line counts as several. A final line
// without a line break still counts; an empty file sets nothing.
void parse_colour_text(const char* data, size_t size) {
    constexpr size_t max_line = 255;
    size_t slot = 0, pos = 0;
    while (slot < ui_colour_count && pos < size) {
        size_t start = pos, length = 0;
        while (pos < size && data[pos] != '\n' && length < max_line) ++pos, ++length;
        if (pos < size && data[pos] == '\n' && length < max_line) ++pos;  // the line break ends this line
        ui_colours[slot++] = parse_colour_line(data + start, length);
    }
}

// A slot takes at most 256 bytes of the file (255 characters and the line break), so
// reading stops where the 39th line must have ended: a file without an end (a device
// or a pipe that keeps writing) is not read for ever. The settings may name another
// colour file in MORVEX.COL's place; their reader checked that it could be read.
int load_colour_file() {
    const std::string& configured = settings().colour_file;
    FileStream* file = file_open(configured.empty() ? "MORVEX.COL" : configured.c_str(), "rt");
    // A file that cannot be opened counts as missing; one that is not a regular file,
    // or whose read fails, is reported.
    if (!file) return errno == file_error_not_regular ? errno : 0;
    constexpr size_t most_bytes = ui_colour_count * 256;
    std::string text;
    for (int c; text.size() < most_bytes && (c = file_getc(file)) != -1;) text += static_cast<char>(c);
    if (const int error_number = file_close(file)) return error_number;
    parse_colour_text(text.data(), text.size());
    return 0;
}

void set_text_mode_keeping_page(int mode) {
    console_set_text_mode(mode);
    console_set_bright_backgrounds(editor.bright_backgrounds != 0);
    console_show_page(editor.current_page);
}

// In 40-column mode this also reads the 1000 cells after the page in its storage,
// as the map has an entry for every cell of an 80-column page in both widths.
void rebuild_line_draw_map() {
    // The page keeps at least 2000 cells, and as many as its rows and columns.
    const size_t page =
        std::max<size_t>(max_page_cells, static_cast<size_t>(editor.screen_width) * editor.page_height);
    const int cells = static_cast<int>(std::min(line_draw_map.size(), page));
    for (int i = 0; i < cells; ++i) set_line_code(i, editor.page_cells[i].ch);
}

void clear_page_buffer(uint8_t* buffer) {
    for (int i = 0; i < max_page_size; i += 2) {
        buffer[i] = 0x20;
        buffer[i + 1] = 0x07;
    }
}

namespace {

// Every buffer of a page's size besides display memory, in one allocation that lives
// until the program ends (or the next allocation replaces it).
struct PageBuffers {
    std::vector<uint8_t> restore = std::vector<uint8_t>(max_page_size);
    std::array<std::array<uint8_t, header_size>, page_count> headers;
    std::vector<uint8_t> line_codes = std::vector<uint8_t>(max_page_cells);
};
std::unique_ptr<PageBuffers> page_buffers;

}  // namespace

bool allocate_page_buffers() {
    std::unique_ptr<PageBuffers> fresh(new (std::nothrow) PageBuffers());  // zeroed
    if (!fresh) return false;
    page_buffers = std::move(fresh);
    restore_buffer = page_buffers->restore;
    // Restore before any fill, width switch or load brings back a blank page.
    clear_page_buffer(restore_buffer.data());
    for (int p = 0; p < page_count; ++p) page_record(p).header.bytes = page_buffers->headers[p];
    line_draw_map = page_buffers->line_codes;
    return true;
}

void resize_restore_buffer(size_t bytes, const uint8_t* page) {
    std::vector<uint8_t>& restore = page_buffers->restore;
    const size_t size = std::max<size_t>(bytes, max_page_size);
    if (size == bytes && size > restore.size()) {
        // Grown to a canvas that the page fills whole: its bytes are written once, not
        // zeroed and blanked first (megabytes, at the first fill of a tall canvas).
        restore.assign(page, page + bytes);
    } else {
        const size_t before = restore.size();
        restore.resize(size);
        for (size_t i = before; i < size; ++i) restore[i] = i % 2 ? 0x07 : 0x20;
        std::memcpy(restore.data(), page, bytes);
    }
    restore_buffer = restore;
}

void resize_line_draw_map(size_t cells) {
    page_buffers->line_codes.resize(std::max<size_t>(cells, max_page_cells), 0);
    line_draw_map = page_buffers->line_codes;
}

void set_default_file_names() {
    for (Page& page : document_pages()) page.file_name = "MORVEX.SCN";
    editor.aux_file_name = "MORVEX.BIT";
    editor.mask = "*.*";
}

void state_reset() {
    editor = EditorState{};
    area_operation = AreaOperation{};
    ui_colours = built_in_ui_colours;
    page_records_reset();
    if (!allocate_page_buffers()) std::abort();
    set_default_file_names();
}
