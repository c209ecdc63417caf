// The document boundary: the one set of calls that change the cells of the current
// page, each keeping the line connection map in step with what it writes. Readers
// use page_cell (core/state.hpp), which gives a const view. Whatever is drawn over
// the page between two main-loop passes (the half-block cursor, area markers, the
// header editor's grid) goes through overlay_cell and is put back before the pass
// ends, so the history never sees it.
#pragma once
#include <cstdint>

#include "console/display.hpp"
#include "core/state.hpp"

// A new character for a cell; its line code follows the glyph.
void document_put_char(int index, uint8_t ch);
// A new attribute for a cell; the line code stays.
void document_put_attr(int index, uint8_t attr);
// Character and attribute together.
void document_put_cell(int index, Cell cell);
// A character with a line code chosen by the caller: box-line drawing keeps the
// joined code (the glyph shows it), and a move carries its source's code along.
void document_put_char_with_code(int index, uint8_t ch, uint8_t code);
// A line code alone, for the partner cell a box line joins onto before it is drawn.
void document_put_line_code(int index, uint8_t code);
// Copies `size` bytes (character, attribute, ...) over the current page from its
// first cell. The line codes are the caller's: a load derives them from what it read.
void document_put_page(const uint8_t* bytes, int size);
// Exchanges `size` bytes of the current page with `other`, codes following the new
// characters of the first `size / 2` cells.
void document_swap_page(uint8_t* other, int size);

// The cells of the current page that the calls above wrote (characters, attributes
// or line codes) since the last look: the first and the last index, or none. A pass
// that runs no command writes only through these calls, so the history compares
// only that stretch of the page after it.
struct DocumentTouch {
    int first = max_page_cells;
    int last = -1;
    bool empty() const { return last < first; }
};
// Returns the stretch written since the last call, and starts a new one.
DocumentTouch document_take_touch();

// Makes page 0..3 the current page: the one the editor reads, the document calls
// write, the windows draw over and the console shows.
void document_select_page(int page);
// Blanks the current page (spaces in light grey on black), as a change of text mode
// leaves it.
void document_clear_page();

// Every page blank again and no page saved (tests).
void document_reset();

// A screen cell over the current page's cell `index`, drawn between passes (the
// header editor's grid); it covers the page until the page is uncovered.
Cell& overlay_cell(int index);

// The whole document as one flat image, for the history and the journal: the four
// pages, the Restore page, the line codes, the headers with their lengths and
// security flags, the access code (scrambled as the Compressed layout files it, so
// it is never in the clear in a journal) and the text mode with the width. The
// current page and the cursor are not in it: moving about is no change.
namespace document_image {
constexpr int pages = 0;
constexpr int restore_page = pages + page_count * max_page_size;
constexpr int line_codes = restore_page + max_page_size;
constexpr int header_bytes = line_codes + max_page_cells;
constexpr int header_lengths = header_bytes + page_count * header_size;
constexpr int security_flags = header_lengths + 2 * page_count;
constexpr int scrambled_access_code = security_flags + page_count;
constexpr int text_mode = scrambled_access_code + 16;
constexpr int restore_text_mode = text_mode + 1;
constexpr int screen_width = restore_text_mode + 1;
constexpr int size = screen_width + 2;
}  // namespace document_image

// Copies the document into `image` (document_image::size bytes).
void document_capture(uint8_t* image);
// True when the document is what `image` holds; reads in place, copies nothing.
bool document_matches(const uint8_t* image);
// Makes the document what `image` holds, switching the text mode when it differs;
// the current page stays the current page and is shown again.
void document_restore(const uint8_t* image);

// A page was written to its file. The count of a page's saves lets the journal see,
// after each pass, which pages now match their files.
void document_page_saved(int page);
unsigned document_save_count(int page);
// The saves of all pages together: while it stays the same, no page was saved.
unsigned document_saves();
