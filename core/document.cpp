// Writes to the current page's cells, each with its line code kept in step.
#include "core/document.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "core/state.hpp"

namespace {

// The four pages, each a row-major run of cells. Only this file writes them.
struct Pages {
    std::array<std::vector<Cell>, page_count> cells;
    Pages() {
        for (auto& page : cells) page.assign(max_page_cells, Cell{0x20, 0x07});
    }
};
Pages& pages() {
    static Pages storage;
    return storage;
}
Cell* writable(int page) { return pages().cells[static_cast<size_t>(page & 3)].data(); }
// The current page's cells; editor.page_cells points at them for reading.
Cell* current() { return writable(editor.current_page); }

DocumentTouch touch;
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

void document_put_char_with_code(int index, uint8_t ch, uint8_t code) {
    touch_cells(index, index);
    current()[index].ch = ch;
    document_put_line_code(index, code);
}

void document_put_line_code(int index, uint8_t code) {
    if (index < 0 || index >= max_page_cells) return;
    touch_cells(index, index);
    line_draw_map[index] = code;
}

void document_put_page(const uint8_t* bytes, int size) {
    touch_cells(0, max_page_cells - 1);
    std::memcpy(current(), bytes, size);
}

void document_swap_page(uint8_t* other, int size) {
    touch_cells(0, max_page_cells - 1);
    uint8_t* page = reinterpret_cast<uint8_t*>(current());
    for (int b = 0; b < size; ++b) {
        std::swap(page[b], other[b]);
        if (b % 2 == 0) set_line_code(b / 2, page[b]);
    }
}

const Cell* document_page(int page) { return writable(page); }

void document_select_page(int page) {
    editor.current_page = static_cast<uint8_t>(page & 3);
    editor.page_cells = current();
    console_show_page(page & 3);
}

void document_clear_page() {
    touch_cells(0, max_page_cells - 1);
    Cell* cells = current();
    std::fill(cells, cells + max_page_cells, Cell{0x20, 0x07});
    for (int i = 0; i < max_page_cells; ++i) set_line_code(i, 0x20);
}

Cell& overlay_cell(int index) {
    const int page = editor.current_page;
    display_memory.covered_on(page)[index] = 1;
    return display_memory.page(page)[index];
}

void document_capture(uint8_t* image) {
    namespace at = document_image;
    for (int p = 0; p < page_count; ++p)
        std::memcpy(image + at::pages + p * max_page_size, writable(p), max_page_size);
    std::memcpy(image + at::restore_page, restore_buffer.data(), max_page_size);
    std::memcpy(image + at::line_codes, line_draw_map.data(), max_page_cells);
    for (int p = 0; p < page_count; ++p) {
        std::memcpy(image + at::header_bytes + p * header_size, headers[p].bytes.data(), header_size);
        std::memcpy(image + at::header_lengths + 2 * p, &headers[p].length, 2);
        image[at::security_flags + p] = headers[p].security;
    }
    for (int i = 0; i < access_code_length; ++i)
        image[at::scrambled_access_code + i] = static_cast<uint8_t>(access_code[i] + scramble_constant);
    image[at::text_mode] = editor.text_mode;
    image[at::restore_text_mode] = editor.restore_text_mode;
    image[at::screen_width] = editor.screen_width;
    image[at::screen_width + 1] = 0;
}

bool document_matches(const uint8_t* image) {
    namespace at = document_image;
    const auto same = [image](int offset, const void* live, size_t size) {
        return std::memcmp(image + offset, live, size) == 0;
    };
    for (int p = 0; p < page_count; ++p)
        if (!same(at::pages + p * max_page_size, writable(p), max_page_size)) return false;
    if (!same(at::restore_page, restore_buffer.data(), max_page_size) ||
        !same(at::line_codes, line_draw_map.data(), max_page_cells))
        return false;
    for (int p = 0; p < page_count; ++p) {
        if (!same(at::header_bytes + p * header_size, headers[p].bytes.data(), header_size) ||
            !same(at::header_lengths + 2 * p, &headers[p].length, 2) ||
            image[at::security_flags + p] != headers[p].security)
            return false;
    }
    for (int i = 0; i < access_code_length; ++i)
        if (image[at::scrambled_access_code + i] != static_cast<uint8_t>(access_code[i] + scramble_constant))
            return false;
    return image[at::text_mode] == editor.text_mode &&
           image[at::restore_text_mode] == editor.restore_text_mode &&
           image[at::screen_width] == editor.screen_width;
}

void document_restore(const uint8_t* image) {
    namespace at = document_image;
    if (image[at::text_mode] != editor.text_mode) {
        editor.text_mode = image[at::text_mode];
        set_text_mode_keeping_page(editor.text_mode);
    }
    editor.restore_text_mode = image[at::restore_text_mode];
    editor.screen_width = image[at::screen_width];
    editor.plot_columns =
        static_cast<uint16_t>(editor.half_block_mode == 2 ? 2 * editor.screen_width : editor.screen_width);
    for (int p = 0; p < page_count; ++p)
        std::memcpy(writable(p), image + at::pages + p * max_page_size, max_page_size);
    std::memcpy(restore_buffer.data(), image + at::restore_page, max_page_size);
    std::memcpy(line_draw_map.data(), image + at::line_codes, max_page_cells);
    for (int p = 0; p < page_count; ++p) {
        std::memcpy(headers[p].bytes.data(), image + at::header_bytes + p * header_size, header_size);
        std::memcpy(&headers[p].length, image + at::header_lengths + 2 * p, 2);
        headers[p].security = image[at::security_flags + p];
    }
    for (int i = 0; i < access_code_length; ++i)
        access_code[i] = static_cast<uint8_t>(image[at::scrambled_access_code + i] - scramble_constant);
    console_show_page(editor.current_page);
}

namespace {
unsigned save_counts[page_count] = {};
unsigned all_saves = 0;
}  // namespace

void document_reset() {
    pages() = Pages{};
    std::fill(std::begin(save_counts), std::end(save_counts), 0u);
    all_saves = 0;
}

void document_page_saved(int page) {
    if (page < 0 || page >= page_count) return;
    ++save_counts[page];
    ++all_saves;
}

unsigned document_saves() { return all_saves; }

unsigned document_save_count(int page) { return page >= 0 && page < page_count ? save_counts[page] : 0; }
