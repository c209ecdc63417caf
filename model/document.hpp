// The document boundary: the one set of calls that change the cells of the current
// page, each keeping the line connection map in step with what it writes. Readers
// use page_cell (model/state.hpp), which gives a const view. Whatever is drawn over
// the page between two main-loop passes (the half-block cursor, area markers, the
// header editor's grid) goes through overlay_cell and is put back before the pass
// ends, so the history never sees it.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "console/cell_colours.hpp"
#include "console/display.hpp"
#include "model/extended_plane.hpp"
#include "model/state.hpp"

// A new character for a cell; its line code follows the glyph.
void document_put_char(int index, uint8_t ch);
// A new attribute for a cell, with the extended colours that go with it (none: the
// attribute's 16 colours alone); the line code stays.
void document_put_attr(int index, uint8_t attr, CellColours colours = {});
// Character and attribute together, and the extended colours as above.
void document_put_cell(int index, Cell cell, CellColours colours = {});
// Extended colours alone, over the attribute the cell keeps.
void document_put_colours(int index, CellColours colours);
// A character with a line code chosen by the caller: box-line drawing keeps the
// joined code (the glyph shows it), and a move carries its source's code along.
void document_put_char_with_code(int index, uint8_t ch, uint8_t code);
// A line code alone, for the partner cell a box line joins onto before it is drawn.
void document_put_line_code(int index, uint8_t code);
// Copies `size` bytes (character, attribute, ...) over the current page from its
// first cell, which drops the page's extended colours. The line codes are the
// caller's: a load derives them from what it read.
void document_put_page(const uint8_t* bytes, int size);
// Exchanges `size` bytes of the current page with `other`, codes following the new
// characters of the first `size / 2` cells; the extended colours kept for Restore
// (document_keep_colours_for_restore) change places with the page's.
void document_swap_page(uint8_t* other, int size);
// The current page's extended colours, kept with restore_buffer when it takes the page.
void document_keep_colours_for_restore();

// The cells of the current page that the calls above wrote (characters, attributes
// or line codes) since the last look: the first and the last index, or none. A pass
// that runs no command writes only through these calls, so the history compares
// only that stretch of the page after it.
struct DocumentTouch {
    int first = 1 << 30;
    int last = -1;
    // The colour part changed beyond the stretch's cells: a palette, the colours kept
    // for Restore, or a plane put whole.
    bool colours = false;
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
// Every cell of the current page's rows and columns becomes `cell` in `colours`, its
// line code following the glyph (one write for the whole page, for the largest canvases).
void document_fill_page(Cell cell, CellColours colours = {});

// The extended colours of page 0..3's cell `index` (none for a cell of the 16).
CellColours document_colours(int page, int index);
// All of a page's extended colours, for the writers and the view.
const ExtendedPlane& document_page_colours(int page);
// True when any page has extended colours or a palette of its own.
bool document_has_colours();
// The 16 colours (0xRRGGBB) a page's art came with, as an XBin file carries them;
// none while the page uses the PC's own.
struct PagePalette {
    bool present = false;
    std::array<uint32_t, 16> rgb{};
    friend bool operator==(const PagePalette&, const PagePalette&) = default;
};
const PagePalette& document_page_palette(int page);
void document_set_page_palette(int page, const PagePalette& palette);

// Every page blank again and no page saved (tests).
void document_reset();

// A screen cell over the current page's cell `index`, drawn between passes (the
// header editor's grid); it covers the page until the page is uncovered.
Cell& overlay_cell(int index);

// The largest canvas a page can be. In half-block units the rows count twice, which
// the journal's 16-bit places (without sign) still hold.
constexpr int canvas_max_columns = 1000;
constexpr int canvas_max_rows = 20000;
static_assert(2 * canvas_max_rows <= 0xFFFF && 2 * canvas_max_columns <= 0xFFFF,
              "a place in half blocks fits 16 bits");

// A page's size in cells. A page sized by the text mode (80 or 40 columns by 25 rows,
// as every page starts) follows the width switch; a canvas has a size of its own.
struct PageSize {
    int width = 80, height = page_rows;
    bool canvas = false;
};
PageSize document_page_size(int page);
// Makes page 0..3 a canvas of `width` x `height` (within the limits; 80 x 25 or
// 40 x 25 at the text mode's width makes it a page of the text mode again). Every
// cell keeps its column and row; new cells are blanks (space in 07h).
void document_set_page_size(int page, int width, int height);
// The cells that page 0..3 keeps: a page of the text mode always keeps 2000.
int document_page_cells(int page);

// The whole document as one flat image, for the history and the journal. First a
// part of fixed size: the headers with their lengths and security flags, the access
// code (scrambled as the Compressed layout files it, so it is never in the clear in
// a journal), the text modes, the width, and the sizes of what follows; then the
// four pages' cells, the Restore page and the line codes, each as long as it is. The
// current page and the cursor are not in it: moving about is no change.
namespace document_image {
constexpr int header_bytes = 0;
constexpr int header_lengths = header_bytes + page_count * header_size;
constexpr int security_flags = header_lengths + 2 * page_count;
constexpr int scrambled_access_code = security_flags + page_count;
constexpr int text_mode = scrambled_access_code + 16;
constexpr int restore_text_mode = text_mode + 1;
constexpr int screen_width = restore_text_mode + 1;
// Per page its width and height (two bytes each; both 0 for a page of the text mode),
// then the Restore page's bytes and the line codes' count (four bytes each).
constexpr int page_sizes = screen_width + 2;
constexpr int restore_bytes = page_sizes + 4 * page_count;
constexpr int line_code_count = restore_bytes + 4;
constexpr int fixed_size = line_code_count + 4;
// An image of four pages of the text mode: what every document starts as.
constexpr int start_size = fixed_size + (page_count + 1) * max_page_size + max_page_cells;
// A document with extended colours or a page palette has a colour part after the
// line codes; one without has none, so its image is what it was before colours.
// The colour part: each page's palette (a flag byte and 16 RGB triples), then the
// cells of each page's plane and the Restore page's (0 for none, four bytes each),
// then each plane's colours, foreground and background four bytes each.
constexpr int palette_bytes = 1 + 3 * 16;
constexpr int colour_planes = page_count + 1;
constexpr int colour_part_fixed = page_count * palette_bytes + 4 * colour_planes;
// No image is longer.
constexpr size_t most_cells = static_cast<size_t>(canvas_max_columns) * canvas_max_rows;
constexpr size_t most_size = fixed_size + (page_count + 1) * 2 * most_cells + most_cells + colour_part_fixed +
                             colour_planes * 8 * most_cells;
static_assert(most_size < (size_t{1} << 32), "image offsets are four bytes");
}  // namespace document_image

// Where the parts of an image lie, read from its fixed part.
struct ImageLayout {
    size_t pages[page_count] = {};  // each page's first byte
    size_t page_bytes[page_count] = {};
    PageSize sizes[page_count];
    size_t restore_page = 0, restore_bytes = 0;
    size_t line_codes = 0, line_codes_count = 0;
    size_t colour_part = 0;  // 0: none
    size_t planes[document_image::colour_planes] = {}, plane_cells[document_image::colour_planes] = {};
    size_t size = 0;     // the whole image
    bool valid = false;  // every size is one that the editor makes
};
// The layout of `image`, `size` bytes (at least the fixed part to be valid).
ImageLayout document_image_layout(const uint8_t* image, size_t size);
// What the fixed part holds of page 0..3 besides its cells, which a file holds too:
// its size, its header, the header's length and its security flag, in that order.
struct ImageRange {
    size_t offset, size;
};
std::array<ImageRange, 4> document_image_page_facts(int page);
// The bytes the document's image has now.
size_t document_image_size();

// The document's image as the parts it is made of, in order, each read where the
// document keeps it: the fixed part and the colour part are laid out in `scratch`, the
// pages, the Restore page and the line codes are the document's own bytes. Valid until
// the next write.
struct ImageParts {
    std::array<std::span<const uint8_t>, 1 + page_count + 3> part;
    size_t size() const;
    // Writes the parts one after the other at `image`, which has room for size() bytes.
    void copy_to(uint8_t* image) const;
};
ImageParts document_image_parts(std::vector<uint8_t>& scratch);

// Copies the document into `image`, which takes the document's size.
void document_capture(std::vector<uint8_t>& image);
// True when the document is what `image` (`size` bytes) holds; reads in place.
bool document_matches(const uint8_t* image, size_t size);
// Makes the document what `image` holds (a valid layout), switching the text mode
// when it differs; the current page stays the current page and is shown again.
void document_restore(const uint8_t* image, size_t size);

// A page was written to its file. The count of a page's saves lets the journal see,
// after each pass, which pages now match their files.
void document_page_saved(int page);
unsigned document_save_count(int page);
// The saves of all pages together: while it stays the same, no page was saved.
unsigned document_saves();
