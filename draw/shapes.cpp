// The shape rasterisers behind the area operations: lines, boxes, filled rectangles,
// ellipses, the move of a rectangle and the flood fill. All but the move put every
// point through plot, so the drawing modes apply to each point as to a single plot.
#include "draw/shapes.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "console/cp437.hpp"
#include "console/display.hpp"
#include "model/document.hpp"
#include "model/plot.hpp"
#include "model/state.hpp"

namespace {

// Plots a position worked out in full width. Sums such as cx + dx can leave the 16-bit
// range; such a position is off the page and must not wrap back onto it.
void plot_point(int x, int y) {
    if (x < 0 || x > INT16_MAX || y < 0 || y > INT16_MAX) return;
    plot(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
}

// Records the step to (x, y) and plots there, so that box lines join point to point.
void step_and_plot(int x, int y) {
    record_move(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
    plot(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
}

// Calls f for each value from `from` towards `to`, stopping before `to`, that lies in
// 0 .. limit - 1, in the same order. The values left out would only reach plot off the
// page, where it does nothing; leaving them out keeps wild corners from costing
// billions of steps.
template <typename F>
void for_each_towards(int from, int to, int limit, F f) {
    if (from == to) return;
    const int step = to > from ? 1 : -1;
    int first = from, last = to - step;
    if (step > 0) {
        first = std::max(first, 0);
        last = std::min(last, limit - 1);
        if (first > last) return;
    } else {
        first = std::min(first, limit - 1);
        last = std::max(last, 0);
        if (first < last) return;
    }
    for (int v = first;; v += step) {
        f(v);
        if (v == last) break;
    }
}

void span(int x1, int x2, int y) {
    if (x1 > x2) return;
    for_each_towards(x1, x2 + 1, editor.plot_columns, [y](int x) { plot_point(x, y); });
}

void mirrored(int cx, int cy, int dx, int dy) {
    plot_point(cx + dx, cy + dy);
    plot_point(cx - dx, cy + dy);
    if (dy > 0) {
        plot_point(cx + dx, cy - dy);
        plot_point(cx - dx, cy - dy);
    }
}

// The ellipse's decision quantities are 32-bit; they wrap as 32-bit values would
// (without undefined overflow) for radii far beyond any page.
int32_t wrap32(int64_t value) { return static_cast<int32_t>(value); }

struct EllipseTerms {
    int32_t t, s1, s2, d, e;

    EllipseTerms(int a, int b) {
        const int64_t a2 = int64_t{a} * a, b2 = int64_t{b} * b;
        t = -1;
        s1 = wrap32(2 * b2);
        s2 = wrap32(2 * a2);
        d = wrap32(a2 * (2 * int64_t{b} - 1));
        e = wrap32(-int64_t{d});
    }
    // Moves one column out.
    void next_column() {
        t = wrap32(int64_t{t} + s1);
        e = wrap32(int64_t{e} + t);
    }
    // Moves one row in.
    void next_row() {
        d = wrap32(int64_t{d} - s2);
        e = wrap32(int64_t{e} - d);
    }
    // 0 or 3: the outline steps a row in at this column; 1 or 2: it moves on.
    int decision() const { return (wrap32(2 * int64_t{e} + d) >= 0 ? 1 : 0) + (d >= 0 ? 2 : 0); }
    bool row_step() const {
        const int k = decision();
        return k == 0 || k == 3;
    }
};

// Every position of the page in plot units.
std::vector<uint8_t> filled;
int flood_plots = 0;

}  // namespace

void draw_line(PlotUnit x0, PlotUnit y0, PlotUnit x1, PlotUnit y1) {
    int dx = x1 - x0, dy = y1 - y0, sx = 1, sy = 1, err = 0;
    if (dx < 0) sx = -1, dx = -dx;
    if (dy < 0) sy = -1, dy = -dy;
    int x = x0, y = y0;
    // In line drawing every diagonal step gets a corner point, so the glyphs join.
    const bool corners = editor.line_draw_mode > 0;
    if (dy < dx) {
        while (x != x1) {
            step_and_plot(x, y);
            x += sx;
            err += 2 * dy;
            if (err > dx) {
                record_move(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
                if (corners) plot(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
                y += sy;
                err -= 2 * dx;
            }
        }
    } else {
        while (y != y1) {
            step_and_plot(x, y);
            y += sy;
            err += 2 * dx;
            if (err > dy) {
                record_move(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
                if (corners) plot(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
                x += sx;
                err -= 2 * dy;
            }
        }
    }
    step_and_plot(x, y);
}

// Starts and ends at (x1, y1); each corner is plotted by both lines that meet there.
void draw_box(PlotUnit x1, PlotUnit y1, PlotUnit x2, PlotUnit y2) {
    draw_line(x1, y1, x2, y1);
    draw_line(x2, y1, x2, y2);
    draw_line(x2, y2, x1, y2);
    draw_line(x1, y2, x1, y1);
}

// The inside leaves out row y2 and column x2; the outline covers them.
void fill_rectangle(PlotUnit x1, PlotUnit y1, PlotUnit x2, PlotUnit y2) {
    for_each_towards(x1, x2, editor.plot_columns, [y1, y2](int x) {
        for_each_towards(y1, y2, editor.plot_rows, [x](int y) { plot_point(x, y); });
    });
    draw_box(x1, y1, x2, y2);
}

void draw_span(PlotUnit x1, PlotUnit x2, PlotUnit y) { span(x1, x2, y); }

void plot_mirrored(PlotUnit cx, PlotUnit cy, PlotUnit dx, PlotUnit dy) { mirrored(cx, cy, dx, dy); }

void draw_ellipse(PlotUnit cx, PlotUnit cy, PlotUnit a, PlotUnit b) {
    EllipseTerms terms(a, b);
    int x = 0, y = b;
    bool skip = false;
    plot_point(cx, cy + b);
    plot_point(cx, cy - b);
    for (;;) {
        if (++x > a) return;
        terms.next_column();
        while (terms.row_step()) {
            if (--y < 0) return;
            terms.next_row();
            mirrored(cx, cy, x, y);
            skip = true;
        }
        if (skip) {
            skip = false;  // the last row step already plotted this column
        } else {
            mirrored(cx, cy, x, y);
        }
    }
}

void fill_ellipse(PlotUnit cx, PlotUnit cy, PlotUnit a, PlotUnit b) {
    EllipseTerms terms(a, b);
    int x = 0, y = b;
    span(cx - a, cx + a, cy);
    if (y <= 0) return;
    for (;;) {
        if (++x > a) return;
        terms.next_column();
        // The first row finished at this column still has the previous column's width.
        int first = 1;
        while (terms.row_step()) {
            span(cx - x + first, cx + x - first, cy - y);
            span(cx - x + first, cx + x - first, cy + y);
            first = 0;
            if (--y < 0) return;
            terms.next_row();
        }
        if (y <= 0) return;
    }
}

// Copies from a snapshot, so a target that overlaps its source gets the source as it
// was. Pairs off the page on either side are skipped: nothing wraps, and a corner
// halved to a negative cell is never read or written.
void move_area(PlotUnit sx1, PlotUnit sy1, PlotUnit sx2, PlotUnit sy2, PlotUnit tx, PlotUnit ty) {
    int x1 = sx1, y1 = sy1, x2 = sx2, y2 = sy2, to_x = tx, to_y = ty;
    if (editor.half_block_mode == 1) y1 >>= 1, y2 >>= 1, to_y >>= 1;
    if (editor.half_block_mode == 2) x1 >>= 1, x2 >>= 1, to_x >>= 1;
    const int w = x2 - x1, h = y2 - y1;
    const int width = editor.screen_width;
    const int height = editor.page_height;
    const std::vector<Cell> cells(editor.page_cells, editor.page_cells + page_cell_total());
    const std::vector<uint8_t> codes(line_draw_map.begin(), line_draw_map.begin() + page_cell_total());
    const ExtendedPlane colours = document_page_colours(editor.current_page);

    const bool copy_characters = paints_symbols();
    const bool copy_attributes = paints_colours();
    const int first_i = std::max({0, -to_x, -x1}), last_i = std::min({w, width - 1 - to_x, width - 1 - x1});
    const int first_j = std::max({0, -to_y, -y1}), last_j = std::min({h, height - 1 - to_y, height - 1 - y1});
    for (int i = first_i; i <= last_i; ++i)
        for (int j = first_j; j <= last_j; ++j) {
            const int source = width * (y1 + j) + x1 + i;
            const int target = width * (to_y + j) + to_x + i;
            if (copy_characters) document_put_char_with_code(target, cells[source].ch, codes[source]);
            if (copy_attributes)
                document_put_attr(target, cells[source].attr, colours.at(static_cast<size_t>(source)));
        }
}

// A canvas larger than a page of the text mode is filled from a queue: the raster
// scans below take time with the square of its rows. The positions taken are the
// same; only the order of their plots differs.
static void flood_fill_canvas(PlotUnit x0, PlotUnit y0, int16_t target) {
    const int columns = editor.plot_columns, rows = editor.plot_rows;
    std::vector<std::pair<PlotUnit, PlotUnit>> queue{{x0, y0}};
    filled[static_cast<size_t>(y0) * columns + x0] = 1;
    plot(x0, y0);
    flood_plots = 1;
    for (size_t next = 0; next < queue.size(); ++next) {
        const auto [x, y] = queue[next];
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& step : steps) {
            const int nx = x + step[0], ny = y + step[1];
            if (nx < 0 || ny < 0 || nx >= columns || ny >= rows) continue;
            uint8_t& taken = filled[static_cast<size_t>(ny) * columns + nx];
            if (taken || cell_class(static_cast<PlotUnit>(nx), static_cast<PlotUnit>(ny)) != target) continue;
            taken = 1;
            plot(static_cast<PlotUnit>(nx), static_cast<PlotUnit>(ny));
            ++flood_plots;
            queue.emplace_back(static_cast<PlotUnit>(nx), static_cast<PlotUnit>(ny));
        }
    }
}

// Repeated raster scans of a box that grows by one around the positions taken in the
// last pass; no recursion and no queue. A position is taken when it has the start's
// class and a filled neighbour; positions taken earlier in a pass count for later ones.
void flood_fill(PlotUnit x0, PlotUnit y0) {
    const int columns = editor.plot_columns, rows = editor.plot_rows;
    flood_plots = 0;
    if (x0 < 0 || x0 >= columns || y0 < 0 || y0 >= rows) return;
    // Plot units not settled: more positions than the page has cells in either mode.
    if (static_cast<size_t>(columns) * rows >
        2 * static_cast<size_t>(std::max(page_cell_total(), max_page_cells)))
        return;

    const int16_t target = cell_class(x0, y0);
    filled.assign(static_cast<size_t>(columns) * rows, 0);
    if (static_cast<size_t>(columns) * rows > 2 * static_cast<size_t>(max_page_cells)) {
        flood_fill_canvas(x0, y0, target);
        return;
    }
    filled[y0 * columns + x0] = 1;
    plot(x0, y0);
    flood_plots = 1;
    int xmin = x0 - 1, ymin = y0 - 1, xmax = x0 + 1, ymax = y0 + 1;
    for (;;) {
        xmin = std::max(xmin, 0);
        ymin = std::max(ymin, 0);
        xmax = std::min(xmax, columns - 1);
        ymax = std::min(ymax, rows - 1);
        int count = 0, new_xmin = columns, new_ymin = rows, new_xmax = -1, new_ymax = -1;
        for (int x = xmin; x <= xmax; ++x)
            for (int y = ymin; y <= ymax; ++y) {
                const int index = y * columns + x;
                if (filled[index]) continue;
                // The neighbour test comes before the class test only because it is
                // cheaper; both merely read, so the positions taken are the same.
                const bool next_to_filled =
                    (x < columns - 1 && filled[index + 1]) || (x > 0 && filled[index - 1]) ||
                    (y < rows - 1 && filled[index + columns]) || (y > 0 && filled[index - columns]);
                if (!next_to_filled ||
                    cell_class(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y)) != target)
                    continue;
                plot(static_cast<PlotUnit>(x), static_cast<PlotUnit>(y));
                filled[index] = 1;
                ++count;
                new_xmin = std::min(new_xmin, x);
                new_ymin = std::min(new_ymin, y);
                new_xmax = std::max(new_xmax, x);
                new_ymax = std::max(new_ymax, y);
            }
        flood_plots += count;
        if (count == 0) return;
        xmin = new_xmin - 1;
        ymin = new_ymin - 1;
        xmax = new_xmax + 1;
        ymax = new_ymax + 1;
    }
}

int flood_fill_plots() { return flood_plots; }

// What the flood fill compares: in half-block modes the colour a half shows (-1 for a
// cell that is not drawn in this mode's halves), otherwise character and attribute as
// the paint flag selects. Off the page nothing is read and the value is -1.
int16_t cell_class(PlotUnit x, PlotUnit y) {
    const int mode = editor.half_block_mode;
    const int col = mode == 2 ? x >> 1 : x;
    const int row = mode == 1 ? y >> 1 : y;
    if (col < 0 || col >= editor.screen_width || row < 0 || row >= editor.page_height) return -1;
    const Cell cell = page_cell(col, row);
    if (mode == 0) {
        const int8_t ch = static_cast<int8_t>(cell.ch), attr = static_cast<int8_t>(cell.attr);
        if (editor.paint_flag == PaintFlag::off) return static_cast<int16_t>(cell.attr * 256 + ch);
        if (editor.paint_flag == PaintFlag::symbols) return ch;
        return attr;
    }
    const int half = mode == 2 ? x & 1 : y & 1;
    const int16_t fg = static_cast<int16_t>(cell.attr & 15);
    const int16_t bg = static_cast<int16_t>(static_cast<int8_t>(cell.attr) >> 4);
    const int16_t none = -1;
    switch (cell.ch) {
        case glyph::full_block: return fg;
        case glyph::space: return bg;
        case glyph::left_half: return mode == 2 ? (half == 0 ? fg : bg) : none;
        case glyph::right_half: return mode == 2 ? (half == 0 ? bg : fg) : none;
        case glyph::upper_half: return mode == 1 ? (half == 0 ? fg : bg) : none;
        case glyph::lower_half: return mode == 1 ? (half == 0 ? bg : fg) : none;
        default: return none;
    }
}
