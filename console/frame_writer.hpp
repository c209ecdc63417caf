// The bytes that bring a terminal from what it shows to the shown page of display
// memory: only the cells that look different, the cursor moves and colour changes
// between them kept short, and the terminal's colours and cursor carried from one
// frame to the next. It knows a terminal only by the strings of its entry, so the
// terminal console hands it those and writes out what it makes.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "console/display.hpp"
#include "console/vga_palette.hpp"

// What a frame needs of the terminal's entry, padding left out.
struct TerminalStrings {
    std::string clear;                                   // clears the screen and homes the cursor
    std::string attributes_off;                          // every attribute and colour back to the default
    std::string bold, blink, reverse;                    // empty where the terminal has none
    std::array<std::string, 16> foreground, background;  // per VGA colour at the depth; empty at mono
    std::string cursor_left, cursor_right;               // one column; may be empty
    // Appends the bytes that put the cursor at a 0-based row and column.
    void (*cursor_to)(std::string& out, int row, int column) = nullptr;
    // Scrolling: sets the rows top..bottom (0-based, both in) as the region that
    // scrolls; none where the terminal has no region. Scrolling forward (the cursor on
    // the region's last row) and back (on its first) by a line; empty where it has none.
    void (*scroll_region)(std::string& out, int top, int bottom) = nullptr;
    std::string scroll_forward, scroll_reverse;
    bool auto_margins = true;        // writing the last column can wrap ...
    bool eat_newline_glitch = true;  // ... or, with this, waits at the margin
    bool back_colour_erase = false;  // a clear fills with the current background
};

// How a terminal shows a cell's colours past its attribute's: not at all (the
// attribute's 16 stand for them), as the nearest of xterm's 256 (38;5), or exactly
// (38;2).
enum class ExtendedDepth { none, xterm256, direct };
// The depth a terminal has: direct where COLORTERM says truecolor or 24bit or its
// entry has the RGB or Tc flag, the 256 where its entry has that many colours.
ExtendedDepth frame_extended_depth(ColourDepth depth, const char* colorterm, bool rgb_flag, int colours);

// ESC [ row ; column H, the cursor address of every ANSI terminal.
void frame_ansi_cursor_to(std::string& out, int row, int column);

class FrameWriter {
public:
    FrameWriter(TerminalStrings terminal, ColourDepth colour_depth,
                ExtendedDepth extended_depth = ExtendedDepth::none);

    // The terminal's size; like `forget`, the next frame repaints everything.
    void set_size(int lines, int columns);
    // The terminal shows something unknown (a stop, a resize, another program):
    // the next frame clears it and draws every cell.
    void forget();

    // Appends what brings the terminal to `screen` (its cells from the top left, a
    // cell `cell_width` terminal columns wide), with the area beyond it in the border
    // colour and the cursor at the screen's cursor cell.
    void frame(std::string& out, const ScreenImage& screen, bool bright_backgrounds, int border);
    // Appends a cleared screen with `text` at the top left in the terminal's default
    // colours; the next frame repaints everything.
    void notice(std::string& out, std::string_view text);
    // Appends what leaves the terminal's colours as they were before the program.
    void attributes_off(std::string& out);

private:
    // A terminal cell as the frame writer last left it: its glyph and look, the
    // attribute of a page cell or the border's. A blank keeps its foreground too: a
    // terminal's cursor can show it.
    // Its extended colours are as the terminal was sent them (none at no extended
    // depth), so that a cell is compared with what it looks like.
    struct Shown {
        char32_t glyph = 0;
        uint16_t look = unknown;
        CellColours extended;
        bool same(char32_t g, uint16_t l, CellColours e) const {
            return look == l && glyph == g && extended == e;
        }
    };
    static constexpr uint16_t unknown = 0xFFFF;
    static constexpr uint16_t border_look = 256;

    // The colours and attributes the terminal draws with.
    struct Pen {
        int fg = -1, bg = -1;  // VGA colours, or extended ones as sent; -1: the terminal's default
        bool bold = false, blink = false, reverse = false;
        bool known = false;
    };
    // What a cell asks of the pen: its look, with the extended colours as sent in place
    // of the VGA ones they cover (and no bold for brightness under an extended foreground).
    struct Ink {
        int fg, bg;
        bool bold, blink, reverse;
    };
    static Ink ink_of(const CellLook& how, CellColours colours);

    void build_looks(bool bright_backgrounds);
    void repaint(std::string& out);
    void draw_row_span(std::string& out, int row, const Cell* cells, int from, int to, int cell_width,
                       const uint8_t* latin1, const CellColours* colours);
    void draw_border(std::string& out);
    void draw_border_row(std::string& out, int row);
    bool scroll_rows(std::string& out, const ScreenImage& screen, int top, int column);
    void shift_rows(int top, int bottom, bool up, int columns);
    void put(std::string& out, int row, int col, char32_t glyph, uint16_t look, CellColours colours);
    void move_to(std::string& out, int row, int col);
    void set_pen(std::string& out, const Ink& how);
    struct SgrParameters;
    void add_sgr(std::string& out, const std::string& piece, const SgrParameters& parameters);
    void add_colour(std::string& out, bool foreground, int colour);
    bool pen_draws(const Ink& how) const;
    const CellLook& how_of(uint16_t look) const;
    CellColours as_sent(CellColours colours);
    ExtendedColour nearest_of_256(uint32_t rgb);

    TerminalStrings strings;
    ColourDepth depth;
    ExtendedDepth extended;
    // The parameters of each SGR-form string ("1" of ESC [ 1 m), so that the changes
    // of one cell go out as one sequence; not ok where a string has another form.
    struct SgrParameters {
        std::string text;
        bool ok = false;
    };
    SgrParameters off_sgr, bold_sgr, blink_sgr, reverse_sgr;
    std::array<SgrParameters, 16> fg_sgr, bg_sgr;
    size_t sgr_end = std::string::npos;  // where the last SGR sequence written ends in `out`

    int lines = 25, columns_on_terminal = 80;
    std::vector<Shown> shown;  // lines x columns_on_terminal
    bool need_full = true;

    CellLook looks[256] = {};
    CellLook border_how{7, 0};
    bool looks_bright = false;
    bool looks_built = false;
    std::vector<Cell> drawn;                 // the screen as last drawn
    std::vector<uint8_t> drawn_latin1;       // its cells drawn as ISO 8859-1 glyphs; empty for none
    std::vector<CellColours> drawn_colours;  // its cells' extended colours; empty for none
    // The RGBs last looked up among the 256 and what they gave, by a hash of the RGB:
    // art has few colours, and a lookup walks the whole palette.
    struct NearestEntry {
        uint32_t rgb = 0xFFFFFFFF;
        ExtendedColour entry = colour_none;
    };
    std::array<NearestEntry, 256> nearest_entries{};
    int drawn_columns = 0, drawn_rows = 0, drawn_cell_width = 1;
    int drawn_border = -1;

    Pen pen;
    int cursor_row = -1, cursor_col = -1;  // -1: unknown (also after the last column)
};
