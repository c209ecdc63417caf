// Writes to the current page's cells, each with its line code kept in step.
#include "model/document.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "model/page.hpp"
#include "model/state.hpp"

namespace {

constexpr Cell blank{0x20, 0x07};

// A page: its cells row by row, and its size when it is a canvas. A page of the text
// mode keeps 2000 cells in either width, as the Restore page and the line map do.
struct PageStore {
    // Zero in these two is the mark of a text-mode page, so its real size is worked out from the
    // text mode when asked for, not stored here.
    int width = 0, height = 0;  // 0: a page of the text mode
    std::vector<Cell> cells = std::vector<Cell>(max_page_cells, blank);
    ExtendedPlane colours;  // the cells' colours beyond the 16, where they have them
    PagePalette palette;
    bool canvas() const { return width != 0; }
};

// The four pages, and the extended colours of the page kept for Restore. Only this
// file writes them.
struct Pages {
    std::array<PageStore, page_count> page;
    ExtendedPlane restore_colours;
};
// The storage is built at the first call, so it exists whenever another static object needs it
// during start-up.
Pages& pages() {
    static Pages storage;
    return storage;
}
// The cells a page keeps: never fewer than a page of the text mode, so that what reads
// 2000 cells (the line map, the Restore page) reads inside every page.
size_t storage_cells(int width, int height) {
    // A 40 x 25 canvas shows 1000 cells but keeps 2000, while 100 x 50 keeps 5000. The cast comes
    // before the multiplication so that the product is formed in size_t.
    return std::max<size_t>(max_page_cells, static_cast<size_t>(width) * height);
}
// The mask wraps the page number into 0 to 3, so page 4 means page 0 and the array is not indexed
// outside its four entries.
PageStore& store(int page) { return pages().page[static_cast<size_t>(page & 3)]; }
Cell* writable(int page) { return store(page).cells.data(); }
// The current page's cells; editor.page_cells points at them for reading.
Cell* current() { return writable(editor.current_page); }

// Gathers what has changed since document_take_touch was last called. Functions here that write
// cells have to widen it, or whoever takes the touch will miss the change.
DocumentTouch touch;
// One range is kept, not a list: touching cell 5 and then cell 90 reports a range that also covers
// the untouched cells between them.
void touch_cells(int first, int last) {
    if (first < touch.first) touch.first = first;
    if (last > touch.last) touch.last = last;
}
// A cell's extended colours become `colours`; the image's colour part changes only
// when a cell had some or gets some.
void put_colours(int index, CellColours colours) {
    // With nothing to store and nothing stored, a plain page leaves here before its plane is read
    // or written. Empty colours on a page that has a plane do go on to set, which is how a cell
    // loses its extended colours.
    ExtendedPlane& plane = store(editor.current_page).colours;
    if (colours.empty() && plane.empty()) return;
    if (plane.at(static_cast<size_t>(index)) == colours) return;
    plane.set(static_cast<size_t>(index), colours);
}
// The colours flag goes up only when there was something to clear, so clearing a plain page does
// not report a colour change.
void drop_colours(ExtendedPlane& plane) {
    if (plane.empty()) return;
    plane.clear();
    touch.colours = true;
}
}  // namespace

// Hands over the gathered changes and starts afresh, so each change is reported to one caller. A
// second taker would see only what came after the first.
DocumentTouch document_take_touch() {
    const DocumentTouch taken = touch;
    touch = DocumentTouch{};
    return taken;
}

// The attribute and the extended colours stay as they are. The index is not checked here, so it
// must lie inside the current page.
void document_put_char(int index, uint8_t ch) {
    touch_cells(index, index);
    current()[index].ch = ch;
    set_line_code(index, ch);
}

// The line code follows the character alone, so it needs no update here. Passing empty colours
// removes the extended colours the cell had.
void document_put_attr(int index, uint8_t attr, CellColours colours) {
    touch_cells(index, index);
    current()[index].attr = attr;
    put_colours(index, colours);
}

void document_put_cell(int index, Cell cell, CellColours colours) {
    touch_cells(index, index);
    current()[index] = cell;
    set_line_code(index, cell.ch);
    put_colours(index, colours);
}

void document_put_colours(int index, CellColours colours) {
    touch_cells(index, index);
    put_colours(index, colours);
}

// For callers that already know the line code and do not want it derived from the character. The
// cell is written before document_put_line_code tests the index, so the index must still be inside
// the page.
void document_put_char_with_code(int index, uint8_t ch, uint8_t code) {
    touch_cells(index, index);
    current()[index].ch = ch;
    document_put_line_code(index, code);
}

void document_put_line_code(int index, uint8_t code) {
    // An index outside the line map is ignored, before the cast could turn a negative one into a
    // huge position.
    if (index < 0 || static_cast<size_t>(index) >= line_draw_map.size()) return;
    touch_cells(index, index);
    line_draw_map[index] = code;
}

// Copies size bytes, character and attribute in turn, so size may be at most twice the page's
// cells. The line codes are left alone and the caller has to bring them into step. The extended
// colours go, because the incoming bytes carry none and the old ones would tint the new cells.
void document_put_page(const uint8_t* bytes, int size) {
    touch_cells(0, document_page_cells(editor.current_page) - 1);
    std::memcpy(current(), bytes, size);
    drop_colours(store(editor.current_page).colours);
}

// Exchanges the page with another buffer, byte by byte, and its extended colours with those kept
// for Restore. A second call with the same buffer and size therefore brings the first contents
// back.
void document_swap_page(uint8_t* other, int size) {
    touch_cells(0, document_page_cells(editor.current_page) - 1);
    uint8_t* page = reinterpret_cast<uint8_t*>(current());
    for (int b = 0; b < size; ++b) {
        std::swap(page[b], other[b]);
        // Even bytes are characters: byte 6 is the character of cell 3. The code is set after the
        // swap, so it belongs to the character that has just come in.
        if (b % 2 == 0) set_line_code(b / 2, page[b]);
    }
    ExtendedPlane& colours = store(editor.current_page).colours;
    // Tested before the swap, though either order would do: a change is reported when one side or
    // the other holds colours.
    if (!colours.empty() || !pages().restore_colours.empty()) touch.colours = true;
    std::swap(colours, pages().restore_colours);
}

void keep_page_for_restore() {
    // Two bytes a cell, so 80 x 25 takes 4000 bytes. The buffer grows here when the page needs
    // more but does not shrink: a smaller page overwrites the front and leaves the rest as it was.
    const size_t bytes = 2 * static_cast<size_t>(editor.screen_width) * editor.page_height;
    if (bytes > restore_buffer.size())
        resize_restore_buffer(bytes, reinterpret_cast<const uint8_t*>(editor.page_cells));
    else
        std::memcpy(restore_buffer.data(), editor.page_cells, bytes);
    // The Restore page's colours live apart from its bytes, so both must be kept together or a
    // later swap would pair cells with the colours of another page.
    document_keep_colours_for_restore();
    editor.restore_text_mode = editor.text_mode;
}

void document_keep_colours_for_restore() {
    const ExtendedPlane& colours = store(editor.current_page).colours;
    // Nothing to do only when both are empty. If the page is plain but older Restore colours
    // remain, the assignment below has to run to empty them.
    if (colours.empty() && pages().restore_colours.empty()) return;
    pages().restore_colours = colours;
    touch.colours = true;
}

CellColours document_colours(int page, int index) {
    return store(page).colours.at(static_cast<size_t>(index));
}

const ExtendedPlane& document_page_colours(int page) { return store(page).colours; }

// A palette counts as colour even when no cell has extended colours, and so do the colours kept
// for Restore. The answer decides whether the image gets a colour part.
bool document_has_colours() {
    for (const PageStore& p : pages().page)
        if (!p.colours.empty() || p.palette.present) return true;
    return !pages().restore_colours.empty();
}

const PagePalette& document_page_palette(int page) { return store(page).palette; }

void document_set_page_palette(int page, const PagePalette& palette) {
    PageStore& s = store(page);
    // Setting the same palette again is not a change and raises no flag.
    if (s.palette == palette) return;
    s.palette = palette;
    touch.colours = true;
}

// The pointer holds until the page is resized, restored or reset, since those can replace the cell
// storage behind it.
const Cell* document_page(int page) { return writable(page); }

// The editor's geometry follows the current page: its width and height, in cells and
// in the plot units of the half-block mode, and a line map as long as the page.
void follow_current_page() {
    // Call this after the current page's cells have been moved or resized, because
    // editor.page_cells is a bare pointer into them. The sizes are set before the cursor, which is
    // limited by them.
    const PageStore& page = store(editor.current_page);
    editor.page_cells = page.cells.data();
    if (page.canvas()) {
        editor.screen_width = static_cast<uint16_t>(page.width);
        editor.page_height = static_cast<int16_t>(page.height);
    } else {
        editor.screen_width = static_cast<uint16_t>(columns_of_mode(editor.text_mode));
        editor.page_height = page_rows;
    }
    // Mode 2 doubles the columns and mode 1 doubles the rows. An 80 x 25 page is 160 x 25 plot
    // units in mode 2 and 80 x 50 in mode 1.
    editor.plot_columns =
        static_cast<PlotUnit>(editor.half_block_mode == 2 ? 2 * editor.screen_width : editor.screen_width);
    editor.plot_rows =
        static_cast<PlotUnit>(editor.half_block_mode == 1 ? 2 * editor.page_height : editor.page_height);
    // A smaller page leaves the cursor on its last row or column, never past them.
    editor.cursor_x = std::clamp<PlotUnit>(editor.cursor_x, 0, editor.plot_columns - 1);
    editor.cursor_y = std::clamp<PlotUnit>(editor.cursor_y, 0, editor.plot_rows - 1);
    // Sized by the cells kept, not the cells shown, so a 40-column text page still has 2000 codes.
    resize_line_draw_map(page.cells.size());
}

void document_select_page(int page) {
    // Read before current_page changes, since leaving a canvas calls for new geometry just as
    // entering one does.
    const bool canvas_before = store(editor.current_page).canvas();
    editor.current_page = static_cast<uint8_t>(page & 3);
    // Between pages of the text mode the width stays as it is set: it is the mode's.
    if (canvas_before || store(page).canvas())
        follow_current_page();
    else
        editor.page_cells = current();
    console_show_page(page & 3);
}

// A text-mode page has no width of its own, so its answer changes with the text mode. The last
// member tells the caller whether the page is a canvas.
PageSize document_page_size(int page) {
    const PageStore& s = store(page);
    if (s.canvas()) return {s.width, s.height, true};
    return {columns_of_mode(editor.text_mode), page_rows, false};
}

// Counts the cells kept, which can be more than width times height: a text page at 40 columns
// shows 1000 and keeps 2000.
int document_page_cells(int page) { return static_cast<int>(store(page).cells.size()); }

// Keeps the top left part that fits both sizes, fills new space with blanks and loses what is cut
// off. Sizes out of range are brought to the nearest limit, so a width of 0 becomes 1.
void document_set_page_size(int page, int width, int height) {
    width = std::clamp(width, 1, canvas_max_columns);
    height = std::clamp(height, 1, canvas_max_rows);
    const PageSize before = document_page_size(page);
    if (width == before.width && height == before.height) return;
    PageStore& s = store(page);
    // A canvas brought to exactly the text mode's size turns back into a text page, stored below
    // as 0 x 0.
    const bool of_the_mode = height == page_rows && width == columns_of_mode(editor.text_mode);
    std::vector<Cell> cells(storage_cells(width, height), blank);
    const int rows = std::min(height, before.height), columns = std::min(width, before.width);
    // Copied row by row because a new width moves where each row starts: from 80 to 100 columns,
    // row 2 moves from cell 160 to cell 200.
    for (int row = 0; row < rows; ++row)
        std::copy_n(s.cells.begin() + static_cast<ptrdiff_t>(row) * before.width, columns,
                    cells.begin() + static_cast<ptrdiff_t>(row) * width);
    s.cells = std::move(cells);
    if (!s.colours.empty()) {
        ExtendedPlane moved;
        // The plane is indexed by cell, so its entries have to move with the cells. From 80 to 100
        // columns, index 170 is row 2, column 10 and becomes 210. Entries outside the common part
        // are dropped.
        s.colours.for_each([&](size_t i, CellColours c) {
            const int row = static_cast<int>(i) / before.width, column = static_cast<int>(i) % before.width;
            if (row < rows && column < columns) moved.set(static_cast<size_t>(row) * width + column, c);
        });
        s.colours = std::move(moved);
        touch.colours = true;
    }
    s.width = of_the_mode ? 0 : width;
    s.height = of_the_mode ? 0 : height;
    // The editor's geometry, the touched range and the line map belong to the current page, so
    // resizing another page leaves them alone. The map is rebuilt last, once it has its new length
    // and the cells are in place.
    if ((page & 3) == editor.current_page) {
        follow_current_page();
        touch_cells(0, static_cast<int>(s.cells.size()) - 1);
        rebuild_line_draw_map();
    }
}

void document_fill_page(Cell cell, CellColours colours) {
    const int cells = page_cell_total();
    if (cells <= 0) return;
    touch_cells(0, cells - 1);
    std::fill(current(), current() + cells, cell);
    ExtendedPlane& plane = store(editor.current_page).colours;
    // The old plane is cleared first, so a fill without extended colours leaves none behind.
    drop_colours(plane);
    if (!colours.empty()) {
        for (int i = 0; i < cells; ++i) plane.set(static_cast<size_t>(i), colours);
        touch.colours = true;
    }
    // Each filled cell holds the same character, so the code is worked out once for cell 0 and
    // copied to the others.
    set_line_code(0, cell.ch);
    std::fill(line_draw_map.begin() + 1, line_draw_map.begin() + cells, line_draw_map[0]);
}

void document_clear_page() {
    // Takes in the cells kept beyond the visible ones too, so a 40-column text page is blanked
    // over its full 2000 cells.
    const int cells = document_page_cells(editor.current_page);
    touch_cells(0, cells - 1);
    std::fill(current(), current() + cells, blank);
    for (int i = 0; i < cells; ++i) set_line_code(i, 0x20);
    drop_colours(store(editor.current_page).colours);
}

// Gives a cell of the display memory, not of the page, so what is drawn there changes neither the
// document nor its touched range. The cell is marked as covered as soon as it is asked for, even
// if the caller then writes nothing.
Cell& overlay_cell(int index) {
    const int page = editor.current_page;
    display_memory.covered_on(page)[index] = 1;
    return display_memory.page(page)[index];
}

namespace {

// The image keeps numbers low byte first, whatever the machine's own order: 0x1234 is stored as
// 0x34, 0x12.
uint16_t read_u16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t read_u32(const uint8_t* p) {
    // The top byte is widened to unsigned before its shift, since a value of 0x80 or more would
    // reach the sign bit of an int.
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
    // The constant is added to each byte modulo 256, and document_restore subtracts it again, so a
    // sum that passes 255 still comes back right.
    for (int i = 0; i < access_code_length; ++i)
        image[at::scrambled_access_code + i] = static_cast<uint8_t>(access_code[i] + scramble_constant);
    image[at::text_mode] = editor.text_mode;
    image[at::restore_text_mode] = editor.restore_text_mode;
    // A canvas has a width of its own; the image keeps the text mode's.
    write_u16(image + at::screen_width,
              store(editor.current_page).canvas() ? columns_of_mode(editor.text_mode) : editor.screen_width);
    // Four bytes a page, width then height, so page 2 has them at offsets 8 and 10. A text page
    // writes two zeros, which document_image_layout reads back as such.
    for (int p = 0; p < page_count; ++p) {
        write_u16(image + at::page_sizes + 4 * p, static_cast<unsigned>(store(p).width));
        write_u16(image + at::page_sizes + 4 * p + 2, static_cast<unsigned>(store(p).height));
    }
    // These two counts let document_image_layout find where the Restore page and the line codes
    // end, as their lengths vary.
    write_u32(image + at::restore_bytes, static_cast<uint32_t>(restore_buffer.size()));
    write_u32(image + at::line_code_count, static_cast<uint32_t>(line_draw_map.size()));
}

// Plane numbers below page_count are the pages' own, and the one after them is the Restore page's.
const ExtendedPlane& plane_of(int plane) {
    return plane < page_count ? store(plane).colours : pages().restore_colours;
}
ExtendedPlane& writable_plane(int plane) {
    return plane < page_count ? store(plane).colours : pages().restore_colours;
}
// The cells a plane of the image covers: its page's, or the Restore page's.
size_t plane_cells_now(int plane) {
    return plane < page_count ? store(plane).cells.size() : restore_buffer.size() / 2;
}

// A plane in use takes 8 bytes for each cell of its page, 4 for each colour, even if one cell is
// coloured: 16000 bytes for 2000 cells. An empty plane adds nothing. This must agree with what
// capture_colours writes.
size_t colour_part_size() {
    if (!document_has_colours()) return 0;
    size_t size = document_image::colour_part_fixed;
    for (int k = 0; k < document_image::colour_planes; ++k)
        if (!plane_of(k).empty()) size += 8 * plane_cells_now(k);
    return size;
}

// Writes the colour part (colour_part_size() bytes) at `image`.
void capture_colours(uint8_t* image) {
    namespace at = document_image;
    // Zeros stand for an absent palette and for a plane of no cells, so the loops below fill in
    // just what is present.
    std::memset(image, 0, at::colour_part_fixed);
    for (int p = 0; p < page_count; ++p) {
        const PagePalette& palette = store(p).palette;
        // An entry is a flag byte, then red, green and blue for 16 colours. The shifts are 16, 8
        // and 0, so 0x123456 gives 0x12, 0x34, 0x56.
        uint8_t* entry = image + p * at::palette_bytes;
        entry[0] = palette.present ? 1 : 0;
        for (int i = 0; i < 16 && palette.present; ++i)
            for (int c = 0; c < 3; ++c)
                entry[1 + 3 * i + c] = static_cast<uint8_t>(palette.rgb[i] >> (16 - 8 * c));
    }
    uint8_t* plane_at = image + at::colour_part_fixed;
    for (int k = 0; k < at::colour_planes; ++k) {
        const ExtendedPlane& plane = plane_of(k);
        if (plane.empty()) continue;
        const size_t cells = plane_cells_now(k);
        write_u32(image + page_count * at::palette_bytes + 4 * k, static_cast<uint32_t>(cells));
        std::memset(plane_at, 0, 8 * cells);
        plane.for_each([&](size_t i, CellColours c) {
            // An entry past the page's cells would land in the next plane's room or beyond the
            // buffer.
            if (i >= cells) return;
            write_u32(plane_at + 8 * i, c.fg);
            write_u32(plane_at + 8 * i + 4, c.bg);
        });
        plane_at += 8 * cells;
    }
}

// Reads the colour part of an image of layout `l`; a colour that is none of the
// forms the editor writes is dropped.
void restore_colours(const uint8_t* image, const ImageLayout& l) {
    namespace at = document_image;
    // Cleared before the test for a colour part, so restoring an image without one also removes
    // the colours the document had.
    for (int k = 0; k < at::colour_planes; ++k) writable_plane(k).clear();
    for (int p = 0; p < page_count; ++p) store(p).palette = PagePalette{};
    if (l.colour_part == 0) return;
    for (int p = 0; p < page_count; ++p) {
        const uint8_t* entry = image + l.colour_part + p * at::palette_bytes;
        PagePalette& palette = store(p).palette;
        palette.present = entry[0] == 1;
        for (int i = 0; i < 16 && palette.present; ++i)
            palette.rgb[i] =
                static_cast<uint32_t>(entry[1 + 3 * i] << 16 | entry[2 + 3 * i] << 8 | entry[3 + 3 * i]);
    }
    for (int k = 0; k < at::colour_planes; ++k) {
        ExtendedPlane& plane = writable_plane(k);
        const uint8_t* cell = image + l.planes[k];
        for (size_t i = 0; i < l.plane_cells[k]; ++i, cell += 8) {
            CellColours c{read_u32(cell), read_u32(cell + 4)};
            if (!colour_valid(c.fg)) c.fg = colour_none;
            if (!colour_valid(c.bg)) c.bg = colour_none;
            plane.set(i, c);
        }
    }
}

}  // namespace

// Lists the parts of the fixed image that belong to one page: size, header, header length and
// security flag. The page is not wrapped here and must be 0 to 3.
std::array<ImageRange, 4> document_image_page_facts(int page) {
    namespace at = document_image;
    const auto p = static_cast<size_t>(page);
    return {{{at::page_sizes + 4 * p, 4},
             {at::header_bytes + p * header_size, header_size},
             {at::header_lengths + 2 * p, 2},
             {at::security_flags + p, 1}}};
}

// Works out where each part of an image starts and whether the image is well formed, without
// changing the document. After a bad field it goes on but leaves valid false, so callers must test
// valid before using the offsets.
ImageLayout document_image_layout(const uint8_t* image, size_t size) {
    namespace at = document_image;
    ImageLayout l;
    // The fields below are read at fixed places, so an image too short to hold them is turned away
    // first.
    if (size < static_cast<size_t>(at::fixed_size)) return l;
    bool valid = true;
    size_t offset = at::fixed_size;
    for (int p = 0; p < page_count; ++p) {
        const int width = read_u16(image + at::page_sizes + 4 * p),
                  height = read_u16(image + at::page_sizes + 4 * p + 2);
        // Both must be zero for a text page. With one zero, such as 0 x 25, the size is neither a
        // text page nor a possible canvas and the image is invalid.
        const bool of_the_mode = width == 0 && height == 0;
        if (!of_the_mode &&
            (width < 1 || width > canvas_max_columns || height < 1 || height > canvas_max_rows))
            valid = false;
        l.sizes[p] = of_the_mode ? PageSize{} : PageSize{width, height, true};
        l.pages[p] = offset;
        // A text page counts as 80 x 25 whatever the mode, which gives 4000 bytes.
        l.page_bytes[p] = 2 * storage_cells(of_the_mode ? 80 : width, of_the_mode ? page_rows : height);
        offset += l.page_bytes[p];
    }
    constexpr size_t most_cells = static_cast<size_t>(canvas_max_columns) * canvas_max_rows;
    l.restore_page = offset;
    l.restore_bytes = read_u32(image + at::restore_bytes);
    if (l.restore_bytes < max_page_size || l.restore_bytes > 2 * most_cells || l.restore_bytes % 2)
        valid = false;
    offset += l.restore_bytes;
    l.line_codes = offset;
    l.line_codes_count = read_u32(image + at::line_code_count);
    if (l.line_codes_count < max_page_cells || l.line_codes_count > most_cells) valid = false;
    offset += l.line_codes_count;
    // The colour part, when the image is longer than its cells and codes.
    // A colour part whose palettes and planes are all absent is none: it is what is
    // left of one once the last colour goes, before the image is cut to its size.
    namespace at = document_image;
    // Valid is tested first because a bad size makes the offset meaningless, then the length, so
    // the bytes searched lie inside the image.
    if (valid && size >= offset + at::colour_part_fixed &&
        std::any_of(image + offset, image + offset + at::colour_part_fixed,
                    [](uint8_t b) { return b != 0; })) {
        l.colour_part = offset;
        for (int p = 0; p < page_count; ++p)
            if (image[offset + p * at::palette_bytes] > 1) valid = false;
        offset += at::colour_part_fixed;
        for (int k = 0; k < at::colour_planes; ++k) {
            const size_t cells = read_u32(image + l.colour_part + page_count * at::palette_bytes + 4 * k);
            const size_t page_cells = k < page_count ? l.page_bytes[k] / 2 : l.restore_bytes / 2;
            // A plane is either absent or covers its whole page, and any other count makes the
            // image invalid. The count is then taken as 0, so the offset is not built on it.
            if (cells != 0 && cells != page_cells) valid = false;
            l.planes[k] = offset;
            l.plane_cells[k] = valid ? cells : 0;
            offset += 8 * l.plane_cells[k];
        }
    }
    l.size = offset;
    // The parts must end exactly where the image does: one byte more or less makes it invalid.
    l.valid = valid && offset == size;
    return l;
}

size_t document_image_size() {
    size_t size =
        document_image::fixed_size + restore_buffer.size() + line_draw_map.size() + colour_part_size();
    for (int p = 0; p < page_count; ++p) size += 2 * store(p).cells.size();
    return size;
}

// The parts stand in the order document_image_layout expects: fixed part, pages, Restore page,
// line codes, colours. They point into scratch and the live document without copying, so they hold
// only until either one changes. Scratch gets its full size before anything points into it.
ImageParts document_image_parts(std::vector<uint8_t>& scratch) {
    const size_t colour_bytes = colour_part_size();
    scratch.resize(document_image::fixed_size + colour_bytes);
    capture_fixed(scratch.data());
    if (colour_bytes != 0) capture_colours(scratch.data() + document_image::fixed_size);
    ImageParts parts;
    size_t k = 0;
    parts.part[k++] = {scratch.data(), static_cast<size_t>(document_image::fixed_size)};
    for (int p = 0; p < page_count; ++p)
        parts.part[k++] = {reinterpret_cast<const uint8_t*>(writable(p)), 2 * store(p).cells.size()};
    parts.part[k++] = {restore_buffer.data(), restore_buffer.size()};
    parts.part[k++] = {line_draw_map.data(), line_draw_map.size()};
    parts.part[k++] = {scratch.data() + document_image::fixed_size, colour_bytes};
    return parts;
}

size_t ImageParts::size() const {
    size_t size = 0;
    for (const auto& p : part) size += p.size();
    return size;
}

void ImageParts::copy_to(uint8_t* image) const {
    for (const auto& p : part) {
        // An empty part may have a null address, which memcpy must not be given even for zero
        // bytes.
        if (!p.empty()) std::memcpy(image, p.data(), p.size());
        image += p.size();
    }
}

void document_capture(std::vector<uint8_t>& image) {
    // Kept between calls so that its memory is used again.
    static std::vector<uint8_t> scratch;
    const ImageParts parts = document_image_parts(scratch);
    image.resize(parts.size());
    parts.copy_to(image.data());
}

bool document_matches(const uint8_t* image, size_t size) {
    // The cheap tests come first. Equal sizes also mean that the comparisons below stay inside the
    // image.
    if (size != document_image_size()) return false;
    // The fixed part first: a change of size or header shows there at once.
    uint8_t fixed[document_image::fixed_size];
    capture_fixed(fixed);
    if (std::memcmp(image, fixed, sizeof fixed) != 0) return false;
    static std::vector<uint8_t> scratch;
    const ImageParts parts = document_image_parts(scratch);
    image += sizeof fixed;
    // Starts at 1 because part 0, the fixed part, has been compared already.
    for (size_t k = 1; k < parts.part.size(); ++k) {
        const auto& p = parts.part[k];
        if (!p.empty() && std::memcmp(image, p.data(), p.size()) != 0) return false;
        image += p.size();
    }
    return true;
}

void document_restore(const uint8_t* image, size_t size) {
    namespace at = document_image;
    const ImageLayout l = document_image_layout(image, size);
    // A malformed image is refused before anything is written, so the document stays as it was.
    if (!l.valid) return;
    // The mode is set before follow_current_page, which takes a text page's width from it.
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
    // Resizing the cells may have moved them, so the editor's pointer and geometry are set again
    // here. This also sizes the line map, which is why the image's own length and codes are put in
    // afterwards.
    follow_current_page();
    if (!store(editor.current_page).canvas()) {
        // A text page takes the width held in the image over the one its mode gives, and the plot
        // columns have to follow it.
        editor.screen_width = read_u16(image + at::screen_width);
        editor.plot_columns = static_cast<PlotUnit>(editor.half_block_mode == 2 ? 2 * editor.screen_width
                                                                                : editor.screen_width);
    }
    resize_restore_buffer(l.restore_bytes, image + l.restore_page);
    resize_line_draw_map(l.line_codes_count);
    std::memcpy(line_draw_map.data(), image + l.line_codes, l.line_codes_count);
    restore_colours(image, l);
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

// The new pages have new storage, so editor.page_cells must be pointed at them again, as
// document_select_page does, before it is read.
void document_reset() {
    pages() = Pages{};
    touch = DocumentTouch{};  // cells touched before the reset are not the new pages'
    for (Page& page : document_pages()) page.save_count = 0;
    all_saves = 0;
}

void document_page_saved(int page) {
    // A page out of range is ignored, not wrapped as store does, so no other page's count rises by
    // mistake.
    if (page < 0 || page >= page_count) return;
    ++page_record(page).save_count;
    ++all_saves;
}

unsigned document_saves() { return all_saves; }

unsigned document_save_count(int page) {
    return page >= 0 && page < page_count ? page_record(page).save_count : 0;
}
