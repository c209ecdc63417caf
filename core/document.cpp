// Writes to the current page's cells, each with its line code kept in step.
#include "core/document.hpp"

#include <cstring>
#include <utility>

#include "core/state.hpp"

namespace {
// Starts empty, with first above any index and last at -1, so the first write sets both ends.
DocumentTouch touch;
// Keeps one stretch, not a set of cells: writes to cells 5 and 300 give 5 to 300, including the
// untouched ones between. It may cover too much, but never too little.
void touch_cells(int first, int last) {
    if (first < touch.first) touch.first = first;
    if (last > touch.last) touch.last = last;
}
}  // namespace

// Taking the stretch also clears it, so there can be only one reader; a second would miss what the
// first took.
DocumentTouch document_take_touch() {
    const DocumentTouch taken = touch;
    touch = DocumentTouch{};
    return taken;
}

// The index is used unchecked and must lie within the page. The touch is recorded even when the
// same character is written again.
void document_put_char(int index, uint8_t ch) {
    touch_cells(index, index);
    editor.page_cells[index].ch = ch;
    set_line_code(index, ch);
}

void document_put_attr(int index, uint8_t attr) {
    touch_cells(index, index);
    editor.page_cells[index].attr = attr;
}

void document_put_cell(int index, Cell cell) {
    touch_cells(index, index);
    editor.page_cells[index] = cell;
    set_line_code(index, cell.ch);
}

// Skips set_line_code, which would replace the caller's code with one taken from the glyph.
void document_put_char_with_code(int index, uint8_t ch, uint8_t code) {
    touch_cells(index, index);
    editor.page_cells[index].ch = ch;
    document_put_line_code(index, code);
}

void document_put_line_code(int index, uint8_t code) {
    // A box line at the edge of the page may have its partner cell outside it; such an index is
    // dropped before it can widen the touched stretch.
    if (index < 0 || index >= max_page_cells) return;
    touch_cells(index, index);
    line_draw_map[index] = code;
}

void document_put_page(const uint8_t* bytes, int size) {
    // Marks the whole page even when size is smaller, which costs a longer comparison but misses
    // nothing.
    touch_cells(0, max_page_cells - 1);
    std::memcpy(editor.page_cells, bytes, size);
}

// Both buffers must hold size bytes, and they must not overlap.
void document_swap_page(uint8_t* other, int size) {
    touch_cells(0, max_page_cells - 1);
    uint8_t* page = reinterpret_cast<uint8_t*>(editor.page_cells);
    for (int b = 0; b < size; ++b) {
        std::swap(page[b], other[b]);
        // Even bytes are characters, odd ones attributes: byte 6 is the character of cell 3. The
        // code is set after the swap, so it follows the character that came in.
        if (b % 2 == 0) set_line_code(b / 2, page[b]);
    }
}

// Records no touch, unlike the document_put calls, so a change meant to last must not be made
// through here.
Cell& overlay_cell(int index) { return editor.page_cells[index]; }

Cell* overlay_page() { return editor.page_cells; }

// The layout is shared with document_matches and document_restore: a field added here must be
// added to both, and to the offsets in document_image.
void document_capture(uint8_t* image) {
    namespace at = document_image;
    for (int p = 0; p < page_count; ++p)
        std::memcpy(image + at::pages + p * max_page_size, display_memory.page(p), max_page_size);
    std::memcpy(image + at::restore_page, restore_buffer.data(), max_page_size);
    std::memcpy(image + at::line_codes, line_draw_map.data(), max_page_cells);
    for (int p = 0; p < page_count; ++p) {
        std::memcpy(image + at::header_bytes + p * header_size, headers[p].bytes.data(), header_size);
        // The length is copied as two raw bytes, in the byte order of the machine; page 3 has its
        // length at offset 6 of this part.
        std::memcpy(image + at::header_lengths + 2 * p, &headers[p].length, 2);
        image[at::security_flags + p] = headers[p].security;
    }
    // The sum is cut to a byte and may wrap; document_restore subtracts the same constant with the
    // same wrap, so each value comes back exactly.
    for (int i = 0; i < access_code_length; ++i)
        image[at::scrambled_access_code + i] = static_cast<uint8_t>(access_code[i] + scramble_constant);
    image[at::text_mode] = editor.text_mode;
    image[at::restore_text_mode] = editor.restore_text_mode;
    image[at::screen_width] = editor.screen_width;
    // The width takes one byte of a two-byte field. The other is set to zero, so that it does not
    // hold whatever was in the buffer; the two functions below do not read it.
    image[at::screen_width + 1] = 0;
}

// Stops at the first difference, so a changed page 0 is found without reading the rest.
bool document_matches(const uint8_t* image) {
    namespace at = document_image;
    const auto same = [image](int offset, const void* live, size_t size) {
        return std::memcmp(image + offset, live, size) == 0;
    };
    for (int p = 0; p < page_count; ++p)
        if (!same(at::pages + p * max_page_size, display_memory.page(p), max_page_size)) return false;
    if (!same(at::restore_page, restore_buffer.data(), max_page_size) ||
        !same(at::line_codes, line_draw_map.data(), max_page_cells))
        return false;
    for (int p = 0; p < page_count; ++p) {
        if (!same(at::header_bytes + p * header_size, headers[p].bytes.data(), header_size) ||
            !same(at::header_lengths + 2 * p, &headers[p].length, 2) ||
            image[at::security_flags + p] != headers[p].security)
            return false;
    }
    // Scrambles the live code and compares that. The cast is needed: without it a sum above 255
    // would stay an int and never equal the stored byte.
    for (int i = 0; i < access_code_length; ++i)
        if (image[at::scrambled_access_code + i] != static_cast<uint8_t>(access_code[i] + scramble_constant))
            return false;
    return image[at::text_mode] == editor.text_mode &&
           image[at::restore_text_mode] == editor.restore_text_mode &&
           image[at::screen_width] == editor.screen_width;
}

void document_restore(const uint8_t* image) {
    namespace at = document_image;
    // The mode is switched before the width and the cells are written, so whatever the switch does
    // to them, the image's values are the ones that stay.
    if (image[at::text_mode] != editor.text_mode) {
        editor.text_mode = image[at::text_mode];
        set_text_mode_keeping_page(editor.text_mode);
    }
    editor.restore_text_mode = image[at::restore_text_mode];
    editor.screen_width = image[at::screen_width];
    // Not stored in the image but worked out again from the restored width: 80 columns give 160 in
    // half-block mode 2, and 80 otherwise.
    editor.plot_columns =
        static_cast<uint16_t>(editor.half_block_mode == 2 ? 2 * editor.screen_width : editor.screen_width);
    for (int p = 0; p < page_count; ++p)
        std::memcpy(display_memory.page(p), image + at::pages + p * max_page_size, max_page_size);
    std::memcpy(restore_buffer.data(), image + at::restore_page, max_page_size);
    std::memcpy(line_draw_map.data(), image + at::line_codes, max_page_cells);
    for (int p = 0; p < page_count; ++p) {
        std::memcpy(headers[p].bytes.data(), image + at::header_bytes + p * header_size, header_size);
        std::memcpy(&headers[p].length, image + at::header_lengths + 2 * p, 2);
        headers[p].security = image[at::security_flags + p];
    }
    for (int i = 0; i < access_code_length; ++i)
        access_code[i] = static_cast<uint8_t>(image[at::scrambled_access_code + i] - scramble_constant);
    // Comes last, so that the page is shown with its restored cells.
    console_show_page(editor.current_page);
}

namespace {
// These counts only go up, so a reader compares them with the values it saw before. all_saves is
// their sum and spares it a look at each page.
unsigned save_counts[page_count] = {};
unsigned all_saves = 0;
}  // namespace

// A page number out of range changes neither count, which keeps the total equal to the sum.
void document_page_saved(int page) {
    if (page < 0 || page >= page_count) return;
    ++save_counts[page];
    ++all_saves;
}

unsigned document_saves() { return all_saves; }

unsigned document_save_count(int page) { return page >= 0 && page < page_count ? save_counts[page] : 0; }
