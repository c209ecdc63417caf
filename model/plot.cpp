// plot, the one place where the drawing modes take effect: normal plotting with the
// paint flag, copying from another page, box lines joined to the cell the cursor came
// from, and half-cell plotting. Also record_move (the step lines join along) and
// toggle_erase.
#include "model/plot.hpp"

#include <iterator>
#include <utility>

#include "console/cp437.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/state.hpp"

namespace {

using glyph::full_block;
using glyph::left_half;
using glyph::lower_half;
using glyph::right_half;
using glyph::space;
using glyph::upper_half;

struct LineWeights {
    int across, down;
};
// Across and down weights for each line_draw_mode; 5 erases, so its weights are 0.
constexpr LineWeights line_weights[] = {{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}, {0, 0}};

// The four directions of a line connection code.
struct LineCode {
    int right, left, down, up;
    static LineCode split(int code) { return {code % 3, code / 3 % 3, code / 9 % 3, code / 27 % 3}; }
    uint8_t join() const { return static_cast<uint8_t>(right + 3 * left + 9 * down + 27 * up); }
};

void draw_line_cell(int index) {
    document_put_char_with_code(index, line_glyph_for_code[line_draw_map[index]], line_draw_map[index]);
    if (paints_colours()) document_put_attr(index, editor.colour, editor.pen_colours);
}

// Joins the cell at (x, y) to the cell the last step came from. A partner that lies off
// the page (after a jump across an edge, or a step recorded before the width or the
// half-block mode changed) is left alone, and the cell is drawn from its own code.
void plot_line(int x, int y) {
    const int i = editor.screen_width * y + x;
    const int px = x - editor.last_dx, py = y - editor.last_dy;
    if (!cell_on_page({px, py})) {
        draw_line_cell(i);
        return;
    }
    const int j = editor.screen_width * py + px;
    const LineWeights weights =
        editor.line_draw_mode < std::size(line_weights) ? line_weights[editor.line_draw_mode] : LineWeights{};
    LineCode current = LineCode::split(line_draw_map[i]);
    LineCode partner = LineCode::split(line_draw_map[j]);
    // Only a step of one cell along one axis joins: the partner is then a neighbour. A
    // diagonal step or a jump (a line's first point, reached from wherever the cursor
    // was) would draw a stub toward a cell that is not next to this one.
    const int dx = editor.last_dx, dy = editor.last_dy;
    bool joined = true;
    if (dx == -1 && dy == 0) {
        current.right = partner.left = weights.across;
    } else if (dx == 1 && dy == 0) {
        current.left = partner.right = weights.across;
    } else if (dx == 0 && dy == -1) {
        current.down = partner.up = weights.down;
    } else if (dx == 0 && dy == 1) {
        current.up = partner.down = weights.down;
    } else {
        joined = false;  // no move, a diagonal or a jump
    }
    if (joined) {
        document_put_line_code(i, current.join());
        document_put_line_code(j, partner.join());
    }
    draw_line_cell(i);
    draw_line_cell(j);
}

// The copy page's cell under the current page's cell `index`: the same column and
// row, or -1 where the copy page, a canvas of another size, has no such cell.
int copied_from(int index) {
    const PageSize here = document_page_size(editor.current_page),
                   there = document_page_size(editor.copy_page);
    const int column = index % here.width, row = index / here.width;
    if (column >= there.width || row >= there.height) return -1;
    const int from = row * there.width + column;
    return from < document_page_cells(editor.copy_page) ? from : -1;
}

void plot_copied(int index) {
    if (editor.copy_page < 0 || editor.copy_page >= page_count) return;  // no such page to read
    const int from = copied_from(index);
    if (from < 0) return;  // nothing there to copy
    const Cell& source = document_page(editor.copy_page)[from];
    document_put_char(index, paints_symbols() ? source.ch : page_cell(index).ch);
    if (paints_colours()) document_put_attr(index, source.attr, document_colours(editor.copy_page, from));
}

void plot_normal(int index) {
    document_put_char(index, paints_symbols() ? editor.symbol : page_cell(index).ch);
    if (paints_colours()) document_put_attr(index, editor.colour, editor.pen_colours);
}

bool is_half_block_glyph(uint8_t ch) { return ch >= full_block && ch <= upper_half; }

// A half's colour with the colours past the 16: the VGA colour and, where it has one,
// the extended colour that it stands for.
struct HalfColour {
    int vga;
    ExtendedColour extended;
    bool same(const HalfColour& o) const {
        return extended_rgb(extended, vga) == extended_rgb(o.extended, o.vga);
    }
};

// Half-block painting where the pen or the cell has colours past the 16: the painted
// half takes the pen's foreground and the other half keeps the colour it shows, each
// exactly in the extended colours and as the nearest of the 16 in the attribute.
void plot_half_extended(int i, int h, uint8_t first_glyph, uint8_t second_glyph) {
    const Cell& cell = page_cell(i);
    const CellColours colours = document_colours(editor.current_page, i);
    const bool bright = editor.bright_backgrounds != 0;
    const HalfColour fg{cell.attr & 0x0F, colours.fg},
        bg{(cell.attr >> 4) & (bright ? 0x0F : 0x07), colours.bg};
    // The colour each half shows now, by the glyph; a letter counts as blank.
    HalfColour first = bg, second = bg;
    if (cell.ch == full_block) first = second = fg;
    if (cell.ch == first_glyph) first = fg;
    if (cell.ch == second_glyph) second = fg;
    const HalfColour pen{editor.colour & 0x0F, editor.pen_colours.fg};
    const HalfColour other = h == 0 ? second : first;
    if (pen.same(other)) {
        document_put_cell(i, Cell{full_block, static_cast<uint8_t>((cell.attr & 0xF0) | pen.vga)},
                          CellColours{pen.extended, colours.bg});
        return;
    }
    // The painted half is the foreground, unless the other half is a bright colour of
    // the 16 that a background cannot show: then the glyph turns round.
    HalfColour top = pen, under = other;
    uint8_t glyph = h == 0 ? first_glyph : second_glyph;
    if (!bright && under.vga >= 8 && under.extended == colour_none) {
        std::swap(top, under);
        glyph = h == 0 ? second_glyph : first_glyph;
    }
    const CellColours wanted{top.extended, under.extended};
    const auto attr =
        static_cast<uint8_t>((bright && under.vga >= 8 ? 0x80 : 0) | (under.vga & 7) << 4 | top.vga);
    document_put_cell(i, Cell{glyph, nearest_attribute(wanted, attr, bright)}, wanted);
}

// Paints one half of a cell in the foreground of `colour`, keeping the colour the other
// half shows. Without bright backgrounds a colour above 7 cannot be a background, so
// the glyph is turned round to show it as the foreground, or the other half loses its
// intensity when both halves are bright.
void plot_half(int x, int y) {
    const int mode = editor.half_block_mode;
    const int col = mode == 2 ? x / 2 : x;
    const int row = mode == 2 ? y : y / 2;
    const int h = mode == 2 ? x % 2 : y % 2;
    if (!cell_on_page({col, row})) return;
    const int i = editor.screen_width * row + col;
    if (!editor.pen_colours.empty() || !document_colours(editor.current_page, i).empty()) {
        plot_half_extended(i, h, mode == 1 ? upper_half : left_half, mode == 1 ? lower_half : right_half);
        return;
    }

    const bool bright = editor.bright_backgrounds != 0;
    const int nf = editor.colour & 0x0F;
    int nb = editor.colour >> 4;
    const Cell& cell = page_cell(i);
    uint8_t ch = cell.ch, a = cell.attr;
    if (!is_half_block_glyph(ch) && ch != space) ch = space, a = 0;  // a letter is discarded
    int f = a & 0x0F, b = a >> 4;
    if (!bright) b &= 7, nb &= 7;
    if (ch == full_block) b = f;
    if (ch == space) f = b;
    if (ch == right_half || ch == lower_half) std::swap(f, b);
    const int other = h == 0 ? b : f;

    const uint8_t first_glyph = mode == 1 ? upper_half : left_half;
    const uint8_t second_glyph = mode == 1 ? lower_half : right_half;
    uint8_t glyph = h == 0 ? first_glyph : second_glyph;
    int attr;
    if (nf == other) {
        if (nf == nb) {
            glyph = space;
            attr = nf * 0x11;
        } else {
            glyph = full_block;
            attr = nb * 16 + nf;
        }
    } else {
        attr = other * 16 + nf;
        if (!bright && other >= 8) {
            if (nf >= 8) {
                attr = (other % 8) * 16 + nf;
            } else {
                attr = nf * 16 + other;
                glyph = h == 0 ? second_glyph : first_glyph;
            }
        }
    }
    // Every glyph here (blank, block or half) has line code 0.
    document_put_cell(i, Cell{glyph, static_cast<uint8_t>(attr)});
}

}  // namespace

void plot(PlotUnit x, PlotUnit y) {
    if (x < 0 || x >= editor.plot_columns || y < 0 || y >= editor.plot_rows) return;
    if (editor.half_block_mode != 0) {
        plot_half(x, y);
        return;
    }
    if (!cell_on_page({x, y})) return;  // plot units not yet settled after a width change
    const int i = editor.screen_width * y + x;
    if (editor.line_draw_mode == 0 && editor.copy_page == -1) {
        plot_normal(i);
    } else if (editor.copy_page != -1) {
        plot_copied(i);
    } else {
        plot_line(x, y);
    }
}

// The step is kept in 8 bits, as the low byte of the difference.
void record_move(PlotUnit x, PlotUnit y) {
    editor.last_dx = static_cast<int8_t>(x - editor.last_x);
    editor.last_dy = static_cast<int8_t>(y - editor.last_y);
    editor.last_x = x;
    editor.last_y = y;
}

// Erase mode plots a light grey space; the symbol and colour it replaced come back
// when it goes off.
void toggle_erase() {
    editor.erase_flag = static_cast<uint8_t>(1 - editor.erase_flag);
    if (editor.erase_flag == 1) {
        editor.erase_saved_symbol = editor.symbol;
        editor.erase_saved_colour = editor.colour;
        editor.erase_saved_pen_colours = editor.pen_colours;
        editor.symbol = space;
        editor.colour = 0x07;
        editor.pen_colours = {};
    } else {
        editor.colour = editor.erase_saved_colour;
        editor.pen_colours = editor.erase_saved_pen_colours;
        editor.symbol = editor.erase_saved_symbol;
    }
}
