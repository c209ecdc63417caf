// Writes to the current page's cells, each with its line code kept in step.
#include "core/document.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "core/page.hpp"
#include "core/state.hpp"

namespace {

// New storage, the cells a page gains when it is resized and a cleared page all take this value.
constexpr Cell blank{0x20, 0x07};

// A page: its cells row by row, and its size when it is a canvas. A page of the text
// mode keeps 2000 cells in either width, as the Restore page and the line map do.
struct PageStore {
    // Both are zero or both are set. A text-mode page stores no width because its width depends on
    // editor.text_mode, so one stored page serves either column count.
    int width = 0, height = 0;  // 0: a page of the text mode
    std::vector<Cell> cells = std::vector<Cell>(max_page_cells, blank);
    bool canvas() const { return width != 0; }
};

// The four pages. Only this file writes them.
struct Pages {
    std::array<PageStore, page_count> page;
};
// The static is built on the first call, so the pages exist however early another file's
// initialiser asks for them.
Pages& pages() {
    static Pages storage;
    return storage;
}
// The cells a page keeps: never fewer than a page of the text mode, so that what reads
// 2000 cells (the line map, the Restore page) reads inside every page.
size_t storage_cells(int width, int height) {
    // A 40 by 25 page needs 1000 cells but gets 2000, while a 100 by 50 canvas gets 5000. The cast
    // comes before the multiplication, so the product is formed in size_t.
    return std::max<size_t>(max_page_cells, static_cast<size_t>(width) * height);
}
// The mask wraps the page number instead of rejecting it: 4 means page 0 and 5 means page 1.
PageStore& store(int page) { return pages().page[static_cast<size_t>(page & 3)]; }
Cell* writable(int page) { return store(page).cells.data(); }
// The current page's cells; editor.page_cells points at them for reading.
Cell* current() { return writable(editor.current_page); }

DocumentTouch touch;
// The stretch only grows, and it has no gaps: writes to cells 5 and 90 give 5 to 90, with the
// untouched cells between them included.
void touch_cells(int first, int last) {
    if (first < touch.first) touch.first = first;
    if (last > touch.last) touch.last = last;
}
}  // namespace

DocumentTouch document_take_touch() {
    const DocumentTouch taken = touch;
    touch = DocumentTouch{};
    return taken;
}

// The index must lie inside the page, since nothing here checks it before the cell is written.
void document_put_char(int index, uint8_t ch) {
    touch_cells(index, index);
    current()[index].ch = ch;
    set_line_code(index, ch);
}

void document_put_attr(int index, uint8_t attr) {
    touch_cells(index, index);
    current()[index].attr = attr;
}

void document_put_cell(int index, Cell cell) {
    touch_cells(index, index);
    current()[index] = cell;
    set_line_code(index, cell.ch);
}

// The code goes in after the character and is not derived from it, so a joined box line keeps the
// code its caller worked out.
void document_put_char_with_code(int index, uint8_t ch, uint8_t code) {
    touch_cells(index, index);
    current()[index].ch = ch;
    document_put_line_code(index, code);
}

void document_put_line_code(int index, uint8_t code) {
    // A partner cell can fall outside the page, so a bad index is dropped here, before it can
    // widen the touched stretch. The check covers only the map: document_put_char_with_code has
    // already written its cell by then.
    if (index < 0 || static_cast<size_t>(index) >= line_draw_map.size()) return;
    touch_cells(index, index);
    line_draw_map[index] = code;
}

// The size counts bytes, two to a cell, and must not exceed the page's storage. The whole page is
// marked as touched even when fewer bytes are copied.
void document_put_page(const uint8_t* bytes, int size) {
    touch_cells(0, document_page_cells(editor.current_page) - 1);
    std::memcpy(current(), bytes, size);
}

void document_swap_page(uint8_t* other, int size) {
    touch_cells(0, document_page_cells(editor.current_page) - 1);
    uint8_t* page = reinterpret_cast<uint8_t*>(current());
    for (int b = 0; b < size; ++b) {
        std::swap(page[b], other[b]);
        // Even bytes are characters and odd ones attributes, so byte 6 is the character of cell 3.
        // The code is set after the swap because page[b] then holds the new character.
        if (b % 2 == 0) set_line_code(b / 2, page[b]);
    }
}

const Cell* document_page(int page) { return writable(page); }

// The editor's geometry follows the current page: its width and height, in cells and
// in the plot units of the half-block mode, and a line map as long as the page.
void follow_current_page() {
    const PageStore& page = store(editor.current_page);
    // This pointer goes stale whenever the page's vector is given new storage, so a resize or a
    // restore of the current page has to come back through here.
    editor.page_cells = page.cells.data();
    if (page.canvas()) {
        editor.screen_width = static_cast<uint16_t>(page.width);
        editor.page_height = static_cast<int16_t>(page.height);
    } else {
        editor.screen_width = static_cast<uint16_t>(columns_of_mode(editor.text_mode));
        editor.page_height = page_rows;
    }
    // Mode 2 doubles the columns and mode 1 the rows: a page of 80 by 25 cells has 160 by 25 plot
    // units in mode 2 and 80 by 50 in mode 1. The cursor is clamped to these units, so they must
    // be set first.
    editor.plot_columns =
        static_cast<uint16_t>(editor.half_block_mode == 2 ? 2 * editor.screen_width : editor.screen_width);
    editor.plot_rows =
        static_cast<uint16_t>(editor.half_block_mode == 1 ? 2 * editor.page_height : editor.page_height);
    // A smaller page leaves the cursor on its last row or column, never past them.
    editor.cursor_x = static_cast<int16_t>(std::clamp<int>(editor.cursor_x, 0, editor.plot_columns - 1));
    editor.cursor_y = static_cast<int16_t>(std::clamp<int>(editor.cursor_y, 0, editor.plot_rows - 1));
    // The length is that of the storage, not width times height, so a 10 by 10 canvas still has a
    // map of at least 2000 codes.
    resize_line_draw_map(page.cells.size());
}

void document_select_page(int page) {
    // This must be read before the current page changes. Leaving a canvas for a text-mode page
    // needs the geometry reset just as entering one does.
    const bool canvas_before = store(editor.current_page).canvas();
    editor.current_page = static_cast<uint8_t>(page & 3);
    // Between pages of the text mode the width stays as it is set: it is the mode's.
    if (canvas_before || store(page).canvas())
        follow_current_page();
    else
        editor.page_cells = current();
    console_show_page(page & 3);
}

// The size is what the page shows, which can be less than it stores: in a 40-column mode the width
// is 40 although 2000 cells are kept.
PageSize document_page_size(int page) {
    const PageStore& s = store(page);
    if (s.canvas()) return {s.width, s.height, true};
    return {columns_of_mode(editor.text_mode), page_rows, false};
}

// This counts stored cells, including those beyond the visible area of a small canvas or a
// 40-column page. Use document_page_size for the visible extent.
int document_page_cells(int page) { return static_cast<int>(store(page).cells.size()); }

void document_set_page_size(int page, int width, int height) {
    width = std::clamp(width, 1, canvas_max_columns);
    height = std::clamp(height, 1, canvas_max_rows);
    const PageSize before = document_page_size(page);
    // An unchanged size returns early, so the cells stay where they are and pointers to them
    // remain good.
    if (width == before.width && height == before.height) return;
    PageStore& s = store(page);
    // A canvas brought back to exactly the text mode's size becomes a text-mode page again, stored
    // as 0 by 0, and from then on follows the mode's width.
    const bool of_the_mode = height == page_rows && width == columns_of_mode(editor.text_mode);
    std::vector<Cell> cells(storage_cells(width, height), blank);
    const int rows = std::min(height, before.height), columns = std::min(width, before.width);
    // Rows are copied one at a time because their starting points move: going from 80 to 100
    // columns, row 2 moves from cell 160 to cell 200. Only the overlap of both sizes survives; the
    // rest stays blank.
    for (int row = 0; row < rows; ++row)
        std::copy_n(s.cells.begin() + static_cast<ptrdiff_t>(row) * before.width, columns,
                    cells.begin() + static_cast<ptrdiff_t>(row) * width);
    // The old storage is given up here, so a pointer taken earlier from document_page no longer
    // refers to this page.
    s.cells = std::move(cells);
    s.width = of_the_mode ? 0 : width;
    s.height = of_the_mode ? 0 : height;
    if ((page & 3) == editor.current_page) {
        // The order matters: the map must have its new length before the codes are rebuilt from
        // the page. A page that is not current needs none of this, as the map describes the
        // current page alone.
        follow_current_page();
        touch_cells(0, static_cast<int>(s.cells.size()) - 1);
        rebuild_line_draw_map();
    }
}

void document_fill_page(Cell cell) {
    const int cells = page_cell_total();
    // The fill below reads line_draw_map[0] and starts at the second code, so it needs at least
    // one cell.
    if (cells <= 0) return;
    touch_cells(0, cells - 1);
    std::fill(current(), current() + cells, cell);
    // Every cell gets the same glyph, so the code is derived once, for cell 0, and copied to the
    // others.
    set_line_code(0, cell.ch);
    std::fill(line_draw_map.begin() + 1, line_draw_map.begin() + cells, line_draw_map[0]);
}

void document_clear_page() {
    const int cells = document_page_cells(editor.current_page);
    touch_cells(0, cells - 1);
    std::fill(current(), current() + cells, blank);
    for (int i = 0; i < cells; ++i) set_line_code(i, 0x20);
}

Cell& overlay_cell(int index) {
    const int page = editor.current_page;
    // The cell is marked as covering the page, and the caller writes through the returned
    // reference into display memory. The stored page and the touched stretch are left alone.
    display_memory.covered_on(page)[index] = 1;
    return display_memory.page(page)[index];
}

namespace {

// The low byte comes first: the bytes 0x34, 0x12 read as 0x1234.
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t read_u32(const uint8_t* p) {
    // The top byte is widened before its shift, because 0x80 or more shifted by 24 does not fit a
    // signed int.
    return static_cast<uint32_t>(p[0] | p[1] << 8 | p[2] << 16) | static_cast<uint32_t>(p[3]) << 24;
}
void write_u16(uint8_t* p, unsigned v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void write_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The fixed part of the image as the document is now.
void capture_fixed(uint8_t* image) {
    namespace at = document_image;
    for (int p = 0; p < page_count; ++p) {
        const HeaderBuffer& header = page_record(p).header;
        std::memcpy(image + at::header_bytes + p * header_size, header.bytes.data(), header_size);
        std::memcpy(image + at::header_lengths + 2 * p, &header.length, 2);
        image[at::security_flags + p] = header.security;
    }
    // The sum wraps at 256 in the cast, and document_restore subtracts the same constant with the
    // same wrap, so each byte comes back exactly.
    for (int i = 0; i < access_code_length; ++i)
        image[at::scrambled_access_code + i] = static_cast<uint8_t>(access_code[i] + scramble_constant);
    image[at::text_mode] = editor.text_mode;
    image[at::restore_text_mode] = editor.restore_text_mode;
    // A canvas has a width of its own; the image keeps the text mode's.
    write_u16(image + at::screen_width,
              store(editor.current_page).canvas() ? columns_of_mode(editor.text_mode) : editor.screen_width);
    // Text-mode pages are written as 0 by 0, which document_image_layout takes as its sign for
    // such a page.
    for (int p = 0; p < page_count; ++p) {
        write_u16(image + at::page_sizes + 4 * p, static_cast<unsigned>(store(p).width));
        write_u16(image + at::page_sizes + 4 * p + 2, static_cast<unsigned>(store(p).height));
    }
    write_u32(image + at::restore_bytes, static_cast<uint32_t>(restore_buffer.size()));
    write_u32(image + at::line_code_count, static_cast<uint32_t>(line_draw_map.size()));
}

}  // namespace

// The offsets are found by walking the image in the order document_capture writes it: fixed part,
// pages, Restore page, line codes. They may be used only when valid is set, since the walk carries
// on after a bad size.
ImageLayout document_image_layout(const uint8_t* image, size_t size) {
    namespace at = document_image;
    ImageLayout l;
    // Too short an image returns at once, before any size field is read from it.
    if (size < static_cast<size_t>(at::fixed_size)) return l;
    bool valid = true;
    size_t offset = at::fixed_size;
    for (int p = 0; p < page_count; ++p) {
        const int width = read_u16(image + at::page_sizes + 4 * p),
                  height = read_u16(image + at::page_sizes + 4 * p + 2);
        // Both must be zero. A zero width with a height of 25 is neither a text-mode page nor a
        // canvas, and makes the image invalid.
        const bool of_the_mode = width == 0 && height == 0;
        if (!of_the_mode &&
            (width < 1 || width > canvas_max_columns || height < 1 || height > canvas_max_rows))
            valid = false;
        l.sizes[p] = of_the_mode ? PageSize{} : PageSize{width, height, true};
        l.pages[p] = offset;
        l.page_bytes[p] = 2 * storage_cells(of_the_mode ? 80 : width, of_the_mode ? page_rows : height);
        offset += l.page_bytes[p];
    }
    constexpr size_t most_cells = static_cast<size_t>(canvas_max_columns) * canvas_max_rows;
    l.restore_page = offset;
    l.restore_bytes = read_u32(image + at::restore_bytes);
    // The Restore page holds at least one text-mode page and at most the largest canvas, and its
    // byte count is even because a cell takes two bytes.
    if (l.restore_bytes < max_page_size || l.restore_bytes > 2 * most_cells || l.restore_bytes % 2)
        valid = false;
    offset += l.restore_bytes;
    l.line_codes = offset;
    l.line_codes_count = read_u32(image + at::line_code_count);
    if (l.line_codes_count < max_page_cells || l.line_codes_count > most_cells) valid = false;
    offset += l.line_codes_count;
    l.size = offset;
    // The parts must add up to the given size exactly, so a cut-off image and one with bytes left
    // over both fail.
    l.valid = valid && offset == size;
    return l;
}

// Pages count two bytes a cell, so a text-mode page adds 4000. The Restore buffer is already in
// bytes, and a line code takes one.
size_t document_image_size() {
    size_t size = document_image::fixed_size + restore_buffer.size() + line_draw_map.size();
    for (int p = 0; p < page_count; ++p) size += 2 * store(p).cells.size();
    return size;
}

void document_capture(std::vector<uint8_t>& image) {
    image.resize(document_image_size());
    capture_fixed(image.data());
    uint8_t* at = image.data() + document_image::fixed_size;
    for (int p = 0; p < page_count; ++p) {
        const size_t bytes = 2 * store(p).cells.size();
        std::memcpy(at, writable(p), bytes);
        at += bytes;
    }
    std::memcpy(at, restore_buffer.data(), restore_buffer.size());
    at += restore_buffer.size();
    std::memcpy(at, line_draw_map.data(), line_draw_map.size());
}

bool document_matches(const uint8_t* image, size_t size) {
    // Equal sizes come first, so that the comparisons below stay inside the image.
    if (size != document_image_size()) return false;
    // The array starts uninitialised, so the comparison relies on capture_fixed writing each byte
    // of it. A field added to the layout must be written there too.
    uint8_t fixed[document_image::fixed_size];
    capture_fixed(fixed);
    // The fixed part holds the page sizes and the two lengths. Once it is equal, the parts that
    // follow start at the same offsets in both.
    if (std::memcmp(image, fixed, sizeof fixed) != 0) return false;
    const uint8_t* at = image + document_image::fixed_size;
    for (int p = 0; p < page_count; ++p) {
        const size_t bytes = 2 * store(p).cells.size();
        if (std::memcmp(at, writable(p), bytes) != 0) return false;
        at += bytes;
    }
    if (std::memcmp(at, restore_buffer.data(), restore_buffer.size()) != 0) return false;
    at += restore_buffer.size();
    return std::memcmp(at, line_draw_map.data(), line_draw_map.size()) == 0;
}

void document_restore(const uint8_t* image, size_t size) {
    namespace at = document_image;
    const ImageLayout l = document_image_layout(image, size);
    // An invalid image leaves the document as it was, because nothing has been written yet.
    if (!l.valid) return;
    // The mode is settled before the pages, since follow_current_page takes a text-mode page's
    // width from it.
    if (image[at::text_mode] != editor.text_mode) {
        editor.text_mode = image[at::text_mode];
        set_text_mode_keeping_page(editor.text_mode);
    }
    editor.restore_text_mode = image[at::restore_text_mode];
    for (int p = 0; p < page_count; ++p) {
        PageStore& s = store(p);
        s.width = l.sizes[p].canvas ? l.sizes[p].width : 0;
        s.height = l.sizes[p].canvas ? l.sizes[p].height : 0;
        s.cells.resize(l.page_bytes[p] / 2);
        std::memcpy(s.cells.data(), image + l.pages[p], l.page_bytes[p]);
    }
    // The resizing above may have moved the current page's cells, so the editor's pointer and
    // geometry are taken afresh.
    follow_current_page();
    if (!store(editor.current_page).canvas()) {
        // The width in the image takes precedence over the one just derived from the mode, and the
        // plot columns are worked out again to agree with it.
        editor.screen_width = read_u16(image + at::screen_width);
        editor.plot_columns = static_cast<uint16_t>(editor.half_block_mode == 2 ? 2 * editor.screen_width
                                                                                : editor.screen_width);
    }
    resize_restore_buffer(l.restore_bytes);
    std::memcpy(restore_buffer.data(), image + l.restore_page, l.restore_bytes);
    // follow_current_page sized the map from the page, but the image carries its own count. The
    // codes are copied, not derived from the glyphs, because a caller may have chosen codes of its
    // own.
    resize_line_draw_map(l.line_codes_count);
    std::memcpy(line_draw_map.data(), image + l.line_codes, l.line_codes_count);
    for (int p = 0; p < page_count; ++p) {
        HeaderBuffer& header = page_record(p).header;
        std::memcpy(header.bytes.data(), image + at::header_bytes + p * header_size, header_size);
        std::memcpy(&header.length, image + at::header_lengths + 2 * p, 2);
        header.security = image[at::security_flags + p];
    }
    for (int i = 0; i < access_code_length; ++i)
        access_code[i] = static_cast<uint8_t>(image[at::scrambled_access_code + i] - scramble_constant);
    console_show_page(editor.current_page);
}

namespace {
unsigned all_saves = 0;
}  // namespace

void document_reset() {
    pages() = Pages{};
    for (Page& page : document_pages()) page.save_count = 0;
    // The total is cleared along with the page counts, as document_page_saved raises both
    // together.
    all_saves = 0;
}

void document_page_saved(int page) {
    // A page number out of range is ignored here, not wrapped as store does, so it cannot be
    // counted as a save of another page.
    if (page < 0 || page >= page_count) return;
    ++page_record(page).save_count;
    ++all_saves;
}

unsigned document_saves() { return all_saves; }

unsigned document_save_count(int page) {
    return page >= 0 && page < page_count ? page_record(page).save_count : 0;
}
