// The editor's process-wide records: the editing state, the current page's record,
// the area operation in progress, the line connection map and the dialog colours.
// The pages themselves belong to the document (model/document.hpp), which hands out
// only const views of them here.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/cell_colours.hpp"
#include "console/display.hpp"
#include "model/file_name.hpp"
#include "model/page.hpp"

// What a plot paints: the symbol and the colour, the symbol alone or the colour alone.
// The values are the letters a standard area file keeps as its mode byte.
enum class PaintFlag : uint8_t { off = 0, symbols = 'S', colours = 'C' };
// "Off", "Symbols" or "Colours", as the panels show the flag.
const char* paint_flag_name(PaintFlag flag);

// The cells of page 0..3 of the document, for reading; writes go through
// model/document.hpp.
const Cell* document_page(int page);

// A position or a count along one axis in plot units. A canvas's rows count twice in the
// top-and-bottom half-block mode, so the widest plot axis goes past int16_t.
using PlotUnit = int32_t;

// The drawing state. Positions are in plot units: cells, or half cells along the axis a
// half-block mode splits.
struct EditorState {
    PlotUnit cursor_x = 40;                     // cursor column in plot units
    PlotUnit cursor_y = 12;                     // cursor row in plot units
    PlotUnit last_x = 40;                       // the previous plot position (record_move), column
    PlotUnit last_y = 12;                       // and row
    int8_t last_dx = 0;                         // the last recorded step, columns; box lines join along it
    int8_t last_dy = 0;                         // and rows
    uint8_t symbol = 0x20;                      // what a plot writes
    uint8_t colour = 0x07;                      // and in which attribute
    CellColours pen_colours;                    // and the colours past the 16 it shows, if any
    uint8_t draw_flag = 0;                      // 1: every key plots at the cursor
    uint8_t erase_flag = 0;                     // 1: erase mode, plotting grey spaces (toggle_erase)
    PaintFlag paint_flag = PaintFlag::off;      // whether plots write symbol, colour or both
    uint8_t text_mode = 3;                      // platform text mode: 3 for 80 columns, 1 for 40
    uint8_t restore_text_mode = 3;              // the text mode restore_buffer was taken in
    uint16_t screen_width = 80;                 // cells per row of the page: 80 or 40, or a canvas's
    int16_t page_height = 25;                   // its rows: 25, or a canvas's
    PlotUnit plot_columns = 80;                 // columns in plot units (twice the cells in mode 2)
    PlotUnit plot_rows = 25;                    // rows in plot units (twice the rows in mode 1)
    uint8_t current_page = 0;                   // the page shown and edited, 0..3
    const Cell* page_cells = document_page(0);  // its first cell, for reading
    uint8_t half_block_mode = 0;                // 0 off, 1 top and bottom halves, 2 left and right halves
    uint8_t seen_half_block_mode = 0;           // the mode whose plot units the cursor and anchors are in
    uint8_t line_draw_mode = 0;                 // 0 off, 1-4 the box line styles, 5 erases lines
    int8_t copy_page = -1;                      // the page plots copy their cells from, -1 for none
    uint8_t bright_backgrounds = 0;             // 1: attribute bit 7 brightens the background, 0: it blinks
    uint16_t border_colour = 0;                 // the display border, 0..15
    uint8_t erase_saved_symbol = 0;             // the symbol put aside while erase mode is on
    uint8_t erase_saved_colour = 0;             // and the colour
    CellColours erase_saved_pen_colours;        // and its colours past the 16
    FileName mask;                              // what the file selection dialog lists
    FileName aux_file_name;  // the file of area writes and reads, palettes and header bytes
    // The symbol toolbox's palette, keys 0-9 then A-Y: each slot's symbol and its colour.
    std::array<uint8_t, 35> toolbox_symbols = {0xDB, 0xB2, 0xB1, 0xB0, 0x14, 0x23, 0x58, 0x02, 0x03,
                                               0x04, 0xF0, 0x7C, 0xA8, 0xFA, 0x5C, 0x2F, 0x3C, 0x3E,
                                               0x5B, 0x5D, 0xFE, 0x5E, 0xC1, 0xC2, 0xCD, 0xC4, 0x06,
                                               0xBF, 0xC0, 0xD8, 0x13, 0x4F, 0x0F, 0x2A, 0x2B};
    std::array<uint8_t, 35> toolbox_colours = {0x07, 0x06, 0x0E, 0x0C, 0x09, 0x03, 0x0F, 0x07, 0x0C,
                                               0x04, 0x01, 0x07, 0x0F, 0x08, 0x07, 0x07, 0x07, 0x07,
                                               0x07, 0x07, 0x8F, 0x0A, 0x05, 0x0A, 0x07, 0x07, 0x06,
                                               0x07, 0x07, 0x07, 0x02, 0x03, 0x0F, 0x0F, 0x0F};
};
extern EditorState editor;

// The record of the page the editor shows and edits (model/page.hpp).
inline Page& current_page_record() { return page_record(editor.current_page); }
// The access code shared by all pages; a shorter code ends with 13 (or 10).
constexpr int access_code_length = 16;
extern uint8_t access_code[access_code_length];
// Compressed files scramble their planes and the access code with this constant, and
// the history's page images keep the code scrambled the same way.
extern const uint8_t scramble_constant;
// The page as it was before the last fill, width switch or load.
extern std::span<uint8_t> restore_buffer;  // at least max_page_size bytes, from allocate_page_buffers
// Sizes restore_buffer for a page of `bytes` (never below max_page_size) and copies
// the `bytes` of `page` into it; bytes past them that it grows by are blanks.
void resize_restore_buffer(size_t bytes, const uint8_t* page);

struct AreaAnchor {
    PlotUnit x = 0;
    PlotUnit y = 0;
    uint16_t under_char = 0;
    uint16_t under_attr = 0;
};

struct AreaOperation {
    char kind = 0;
    int8_t steps_left = 0;
    uint8_t initial_steps = 0;
    int16_t anchor_count = 0;
    AreaAnchor first_anchor;
    AreaAnchor second_anchor;
    uint16_t area_format = 0;
};
extern AreaOperation area_operation;

// Line connection code of each cell of the current page:
// right + 3 * left + 9 * down + 27 * up, each 0 (none), 1 (single) or 2 (double).
extern std::span<uint8_t> line_draw_map;  // an entry a cell of the page, at least max_page_cells
// Sizes line_draw_map for `cells` cells (never below max_page_cells); new codes are 0.
void resize_line_draw_map(size_t cells);
// Glyph shown for each code 0..80.
extern const std::array<uint8_t, 81> line_glyph_for_code;
// Code of the lines each box glyph B3h..DAh shows (index glyph - 0xB3).
extern const std::array<uint8_t, 40> line_code_for_glyph;

constexpr int ui_colour_count = 39;
extern std::array<uint8_t, ui_colour_count> ui_colours;

// The dialog colour slots, in the order of the colour file's lines: each names the
// window that opens in that slot's colour. Slots 12 and 35 are read but colour nothing.
enum class UiSlot : uint8_t {
    title_window,
    colour_picker,
    saving_file,
    quit_confirmation,
    header_help,
    header_security_code,
    header_size,
    header_find,
    header_load_bytes,
    help_screen,
    flashing_message,
    area_format,
    unused_12,
    toolbox,
    change_symbols,
    paint_flag_question,
    bits_and_bobs,
    saving_area,
    loading_file,
    access_code,
    new_file_name,
    information,
    main_menu,
    drawing_menu,
    colouring_menu,
    filing_menu,
    screen_menu,
    others_menu,
    error_box,
    find_and_replace,
    file_format,
    symbol_picker,
    toggles,
    page_selection,
    file_selection,
    unused_35,
    new_mask,
    optimize,
    help_file,
};
static_assert(static_cast<int>(UiSlot::help_file) == ui_colour_count - 1);

// The attribute a dialog's window opens in.
inline uint8_t ui_colour(UiSlot slot) { return ui_colours[static_cast<size_t>(slot)]; }

// Stores the code of `glyph` (0 for anything that is not a box glyph) for a cell.
void set_line_code(int index, uint8_t glyph);
// Puts the current page's display cursor at cell column x, row y.
void place_cursor(int x, int y);
// Reads the colour file (the settings' colour_file, else MORVEX.COL in the current
// directory) into ui_colours, if it is there. Returns 0, or the error of a colour
// file that is not a regular file (a FIFO or a device is refused) or whose read
// failed; the colours then stay as they were.
int load_colour_file();
// Parses colour-file text (the reader behind load_colour_file; also for the fuzzer).
void parse_colour_text(const char* data, size_t size);

// What a plot writes under the paint flag: the symbol unless it paints colours alone,
// the colour unless it paints symbols alone.
inline bool paints_symbols() { return editor.paint_flag != PaintFlag::colours; }
inline bool paints_colours() { return editor.paint_flag != PaintFlag::symbols; }

// Sets a platform text mode and shows the current page again. The mode change turns
// blinking back on; the user's bright-backgrounds setting is put back.
void set_text_mode_keeping_page(int mode);
// Keeps the current page in restore_buffer for 'u', with the text mode it was taken in
// (before a fill, a width switch or a load).
void keep_page_for_restore();
// Sets every LineDrawMap entry from the current page's characters.
void rebuild_line_draw_map();
// Fills a max_page_size page buffer with a blank page: spaces in light grey on black.
void clear_page_buffer(uint8_t* buffer);

// Puts the plot units into those of half-block mode `mode`: the cursor and both
// anchors leave the units they are in (seen_half_block_mode) and take the new ones,
// so that they stay on their cells; plot_columns and plot_rows follow the mode.
void set_half_block_geometry(int mode);
// Puts the plot units into those of the half-block mode chosen since they were last
// set (a pass does it at its end; a command run before then reads the cursor in them).
void settle_half_block_geometry();

// A cell column and row of the current page.
struct CellPosition {
    int col, row;
};
// The cell under a plot position in the current half-block mode: half-block mode 1
// splits rows, mode 2 columns.
CellPosition cell_under(int x, int y);
// True when a cell position lies on the current page (the line map has no cells beyond).
bool cell_on_page(CellPosition cell);

// The cell of the current page at a cell index, for reading; writes go through
// model/document.hpp.
inline const Cell& page_cell(int index) { return editor.page_cells[index]; }
inline const Cell& page_cell(int x, int y) { return editor.page_cells[editor.screen_width * y + x]; }
// The cells of the current page's rows and columns.
inline int page_cell_total() { return editor.screen_width * editor.page_height; }

// Allocates restore_buffer (a blank page), the four header buffers and line_draw_map
// (both zeroed), replacing any earlier ones. False when memory ran out.
bool allocate_page_buffers();
// The file names every page, area file and file list start with.
void set_default_file_names();

// Returns the records of this module to their initial values and allocates the
// buffers as start_up does (tests).
void state_reset();
