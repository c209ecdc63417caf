// Writes to the current page's cells, each with its line code kept in step.
#include "core/document.hpp"

#include <cstring>
#include <utility>

#include "core/state.hpp"

void document_put_char(int index, uint8_t ch) {
    editor.page_cells[index].ch = ch;
    set_line_code(index, ch);
}

void document_put_attr(int index, uint8_t attr) { editor.page_cells[index].attr = attr; }

void document_put_cell(int index, Cell cell) {
    editor.page_cells[index] = cell;
    set_line_code(index, cell.ch);
}

void document_put_char_with_code(int index, uint8_t ch, uint8_t code) {
    editor.page_cells[index].ch = ch;
    document_put_line_code(index, code);
}

void document_put_line_code(int index, uint8_t code) {
    if (index >= 0 && index < 2000) line_draw_map[index] = code;
}

void document_put_page(const uint8_t* bytes, int size) { std::memcpy(editor.page_cells, bytes, size); }

void document_swap_page(uint8_t* other, int size) {
    uint8_t* page = reinterpret_cast<uint8_t*>(editor.page_cells);
    for (int b = 0; b < size; ++b) {
        std::swap(page[b], other[b]);
        if (b % 2 == 0) set_line_code(b / 2, page[b]);
    }
}

Cell& overlay_cell(int index) { return editor.page_cells[index]; }

Cell* overlay_page() { return editor.page_cells; }
