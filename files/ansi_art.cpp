// The ANSI art reader: other programs' ANSI files played through a model of the
// screen they were drawn for. CP437 art follows ansilove, the renderer the art scene
// checks its pieces with; UTF-8 art follows a terminal. Everything lands in an
// ArtImage; a cell outside it is counted as a row but never written.
#include "files/ansi_art.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include "console/cell_colours.hpp"
#include "console/cp437.hpp"
#include "console/vga_palette.hpp"
#include "files/formats.hpp"

namespace {

constexpr uint8_t escape = 27;
constexpr uint8_t bell = 7;
constexpr uint8_t end_of_file = 0x1A;
constexpr int tab_width = 8;
// Rows and columns a cursor move can reach: far past any kept cell, far from overflow.
constexpr int cursor_limit = 1 << 20;
constexpr int max_parameters = 16;
constexpr int default_columns = 80;
// The rows that the insert, delete and scroll sequences act on: the screen's.
constexpr int screen_rows = 25;
// A string control (OSC, DCS, APC, PM, SOS) longer than this is taken for text.
constexpr size_t string_control_limit = 4096;
const Cell blank{' ', 0x07};

// ANSI colour digit (bit 0 red, bit 2 blue) to PC colour (bit 0 blue, bit 2 red).
constexpr uint8_t pc_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The image with what makes clears and moves cost only what was written: each row's
// extent (the columns up to its last written one) and the set of rows that have one.
// An emptied cell is the blank of a cell never written.
class Canvas {
public:
    explicit Canvas(ArtImage& image, AnsiArtCost* cost) : image_(image), cost_(cost) {}

    void store(int row, int col, Cell cell, CellColours colours = {}) {
        if (!image_.holds(row, col)) return;
        const int at = stored(row);
        image_.at(at, col) = cell;
        image_.set_colours(at, col, colours);
        image_.rows = std::max(image_.rows, row + 1);
        touch(1);
        int& end = extent(row);
        if (end == 0) filled_.insert(row);
        end = std::max(end, col + 1);
    }
    Cell get(int row, int col) const {
        return image_.holds(row, col) && col < extent_of(row) ? std::as_const(image_).at(stored_at(row), col)
                                                              : blank;
    }
    // True once some cell of the art has colours past the 16.
    bool coloured() const { return !image_.colours.empty(); }
    CellColours colours(int row, int col) const {
        return image_.holds(row, col) && col < extent_of(row) ? image_.colours_at(stored_at(row), col)
                                                              : CellColours{};
    }
    int extent_of(int row) const {
        return row >= 0 && static_cast<size_t>(row) < extents_.size() ? extents_[row] : 0;
    }

    void empty_row(int row) {
        const int end = extent_of(row);
        if (end == 0) return;
        for (int c = 0; c < end; ++c) image_.at(stored(row), c) = blank;
        if (!image_.colours.empty())
            for (int c = 0; c < end; ++c) image_.set_colours(stored(row), c, {});
        touch(end);
        extents_[row] = 0;
        filled_.erase(row);
    }
    // Empties the rows in [first, last), visiting only those that hold something.
    void empty_rows(int first, int last) {
        for (auto it = filled_.lower_bound(first); it != filled_.end() && *it < last;) {
            const int row = *it++;
            empty_row(row);
        }
    }
    void empty_all() { empty_rows(0, cursor_limit + 1); }
    // Row `to` becomes a copy of row `from`.
    void move_row(int from, int to) {
        if (!image_.holds(to, 0)) return;
        const int end = extent_of(from);
        empty_row(to);
        for (int c = 0; c < end; ++c)
            store(to, c, image_.at(stored(from), c), image_.colours_at(stored(from), c));
    }
    // Rows [first, last] move `n` down (or up, for a negative n), and the rows left
    // behind are empty. The rows change places in a map rather than in the image, so
    // a scroll costs only the rows it empties, however full the others are.
    void shift_rows(int first, int last, int n) {
        if (first > last || n == 0 || !image_.holds(last, 0)) return;
        n = std::clamp(n, first - last - 1, last - first + 1);
        stored(last);
        extent(last);
        const auto rotate = [&](auto& rows) {
            const auto begin = rows.begin() + first, end = rows.begin() + last + 1;
            n > 0 ? std::rotate(begin, end - n, end) : std::rotate(begin, begin - n, end);
        };
        rotate(stored_rows_);
        rotate(extents_);
        for (int r = first; r <= last; ++r) extents_[r] ? (void)filled_.insert(r) : (void)filled_.erase(r);
        // What moved round to the other end is what went off: it is emptied.
        const int from = n > 0 ? first : last + n + 1, to = n > 0 ? first + n : last + 1;
        for (int r = from; r < to; ++r) empty_row(r);
    }
    // The image with every row in its place, once the art has played.
    void finish() {
        bool moved = false;
        for (size_t r = 0; r < stored_rows_.size() && !moved; ++r)
            moved = stored_rows_[r] != static_cast<int>(r);
        if (!moved) return;
        const int rows = std::min(std::max(image_.rows, static_cast<int>(stored_rows_.size())), art_max_rows);
        const bool coloured = !image_.colours.empty();
        std::vector<Cell> cells(static_cast<size_t>(rows) * image_.width, blank);
        std::vector<CellColours> colours(coloured ? cells.size() : 0);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < std::min(extent_of(r), image_.width); ++c) {
                const size_t i = static_cast<size_t>(r) * image_.width + c;
                cells[i] = image_.at(stored(r), c);
                if (coloured) colours[i] = image_.colours_at(stored(r), c);
            }
        image_.cells = std::move(cells);
        image_.colours = std::move(colours);
    }

private:
    // Where a row of the art lies in the image: its own row until a scroll moved it.
    int stored_at(int row) const {
        return static_cast<size_t>(row) < stored_rows_.size() ? stored_rows_[row] : row;
    }
    int stored(int row) {
        while (static_cast<size_t>(row) >= stored_rows_.size())
            stored_rows_.push_back(static_cast<int>(stored_rows_.size()));
        return stored_rows_[row];
    }
    int& extent(int row) {
        if (static_cast<size_t>(row) >= extents_.size()) extents_.resize(row + 1, 0);
        return extents_[row];
    }
    void touch(size_t cells) {
        if (cost_) cost_->cells_touched += cells;
    }

    ArtImage& image_;
    AnsiArtCost* cost_;
    std::vector<int> extents_;
    std::vector<int> stored_rows_;
    std::set<int> filled_;
};

// Which screen the bytes are played on.
enum class Dialect {
    art,       // ansilove's rules, for CP437 art
    terminal,  // a terminal's, for UTF-8 text
};

// The graphic rendition: palette colours 0-15 and the flags that change them, and
// the colours past them (38;5, 38;2 and PabloDraw's t), which show instead while set.
struct Rendition {
    int fg = 7, bg = 0;  // bit 3 of fg is set by bold or a bright colour code
    bool bold = false, blink = false, reverse = false;
    ExtendedColour fg_extended = colour_none, bg_extended = colour_none;
};

// A control sequence's parameters; one left empty reads as 0 and is not `given`. A
// parameter after a colon is a part of the one before (`sub`), as in 38:2::r:g:b.
struct Parameters {
    int value[max_parameters] = {};
    bool given[max_parameters] = {};
    bool sub[max_parameters] = {};
    int count = 0;
    int operator[](int i) const { return i < count ? value[i] : 0; }
    // A count: absent and 0 both mean 1.
    int count_at(int i) const { return std::max((*this)[i], 1); }
};

// The player: cursor, saved cursor and rendition, over the canvas.
struct Driver {
    Driver(ArtImage& art, AnsiArtCost* cost, Dialect how, int columns, bool bright_backgrounds)
        : art(art), canvas(art, cost), dialect(how), wrap(columns), ice(bright_backgrounds) {}

    ArtImage& art;
    Canvas canvas;
    Dialect dialect;
    int wrap;  // columns before the cursor wraps to the next row
    bool ice;  // blink shows as a bright background
    // A terminal leaves the cursor in the last column after a character there until the
    // next character, so a line end after a full row ends only it.
    bool wrap_pending = false;
    int row = 0, col = 0;
    int saved_row = 0, saved_col = 0;
    Rendition sgr;
    struct {
        int row = 0, col = 0;
        Rendition sgr;
    } saved_state;  // ESC 7

    // The attribute of the 16 colours alone.
    uint8_t palette_attribute() const {
        int f = sgr.fg;
        int b = sgr.bg | (sgr.blink ? 8 : 0);
        if (sgr.reverse && dialect == Dialect::art) {
            // ansilove's: the background takes the foreground's colour without its
            // brightness, which stays with the foreground.
            f = sgr.bg | (ice && sgr.blink ? 8 : 0) | (sgr.fg & 8);
            b = sgr.fg & 7;
        } else if (sgr.reverse) {
            std::swap(f, b);
        }
        return static_cast<uint8_t>(b << 4 | f);
    }
    // The colours past the 16 that the next cell shows: none when reversed in art,
    // where ansilove draws the palette colours alone.
    CellColours colours() const {
        if (sgr.reverse && dialect == Dialect::art) return {};
        if (sgr.reverse) return {sgr.bg_extended, sgr.fg_extended};
        return {sgr.fg_extended, sgr.bg_extended};
    }
    // The attribute: the nearest of the 16 to the colours where they are set. Without
    // bright backgrounds, bit 7 of a background in colour is the blink flag alone.
    uint8_t attribute() const {
        const CellColours c = colours();
        if (c.empty()) return palette_attribute();
        uint8_t attr = palette_attribute();
        if (c.bg != colour_none && !ice) attr = static_cast<uint8_t>((attr & 0x7F) | (sgr.blink ? 0x80 : 0));
        return nearest_attribute(c, attr, ice);
    }
    // What a cell in `attr` keeps of the colours: the sides the attribute does not
    // show exactly, so art in the 16 colours written as RGB costs nothing more.
    CellColours kept_colours(uint8_t attr) const {
        if (sgr.fg_extended == colour_none && sgr.bg_extended == colour_none) return {};
        CellColours c = colours();
        if (c.fg != colour_none && extended_rgb(c.fg, 0) == vga_rgb(attr & 15)) c.fg = colour_none;
        const int bg = ice ? attr >> 4 : (attr >> 4) & 7;
        if (c.bg != colour_none && extended_rgb(c.bg, 0) == vga_rgb(bg)) c.bg = colour_none;
        return c;
    }
    Cell erased() const { return Cell{' ', attribute()}; }
    // Stores a cell in the current colours.
    void store(int r, int c, Cell cell) { canvas.store(r, c, cell, kept_colours(cell.attr)); }

    void next_row() { col = 0, row = std::min(row + 1, cursor_limit); }

    // ansilove wraps when the cursor stands past the last column as the next byte
    // comes, whatever that byte is; a move past the edge can leave it beyond, unwrapped.
    void wrap_if_past_edge() {
        if (dialect == Dialect::art && col == wrap) next_row();
    }

    void put(uint8_t ch) {
        if (wrap_pending) next_row(), wrap_pending = false;
        store(row, col, Cell{ch, attribute()});
        art.rows = std::max(art.rows, row + 1);  // a row counts even where nothing is kept
        if (dialect == Dialect::art) {
            col = std::min(col + 1, cursor_limit);
        } else if (++col >= wrap) {
            col = wrap - 1, wrap_pending = true;
        }
    }

    void line_feed() { next_row(), wrap_pending = false; }
    void carriage_return() {
        // ansilove ignores a CR: only LF ends a line.
        if (dialect == Dialect::terminal) col = 0, wrap_pending = false;
    }
    void tab() {
        wrap_pending = false;
        if (dialect == Dialect::art)
            col = std::min(col + tab_width, cursor_limit);  // eight on, not to a stop
        else
            col = std::min((col / tab_width + 1) * tab_width, wrap - 1);
    }

    // The screen's rows: the last 25 of the art so far.
    int screen_bottom() const { return std::max(art.rows, screen_rows) - 1; }
    int screen_top() const { return screen_bottom() - (screen_rows - 1); }

    // Rows [first, last] move `n` down (or up, for a negative n); rows left behind empty.
    void shift_rows(int first, int last, int n) { canvas.shift_rows(first, last, n); }
    // Cells [col, end of row) move `n` right (or left); cells left behind are erased.
    void shift_cells(int n) {
        const int end = cells_end(std::max(n, 0));
        if (col < 0 || col >= end) return;
        const Cell blank_cell = erased();
        const CellColours blank_colours = kept_colours(blank_cell.attr);
        const bool coloured = canvas.coloured();
        const auto move = [&](int from, int to) {
            canvas.store(row, to, canvas.get(row, from),
                         coloured ? canvas.colours(row, from) : CellColours{});
        };
        if (n > 0) {
            for (int c = end - 1; c >= col; --c)
                c - n >= col ? move(c - n, c) : canvas.store(row, c, blank_cell, blank_colours);
        } else {
            for (int c = col; c < end; ++c)
                c - n < end ? move(c - n, c) : canvas.store(row, c, blank_cell, blank_colours);
        }
    }
    void erase_cells(int first, int last) {
        last = std::min(last, cells_end(0));
        const Cell cell = erased();
        const CellColours colours = kept_colours(cell.attr);
        for (int c = std::max(first, 0); c < last; ++c) canvas.store(row, c, cell, colours);
    }
    // Where an edit of the cursor's row that may push its cells `grow` columns on must
    // stop writing: the row's end, or, when it erases with blanks, where the row's cells
    // end after the push, since every cell past them is blank already.
    int cells_end(int grow) const {
        const bool blank_erase = erased().ch == blank.ch && erased().attr == blank.attr && colours().empty();
        return blank_erase ? std::min(art.width, canvas.extent_of(row) + grow) : art.width;
    }

    // ESC[2J: the art so far is dropped and the cursor goes home, as in ansilove; only
    // the rows that hold something are visited, so a clear costs what was drawn.
    void clear_all() {
        canvas.empty_all();
        art.rows = 0;
        row = col = 0;
    }
    // ESC[J and ESC[1J erase the cursor's row in the current colour, but only empty the
    // rows beyond it: painting every row below in a colour would cost the whole image
    // for each sequence.
    void erase_display(int mode) {
        if (mode == 2) return clear_all();
        if (dialect == Dialect::art) return;  // ansilove acts on ESC[2J alone
        if (mode == 0) erase_cells(col, cursor_limit), canvas.empty_rows(row + 1, cursor_limit + 1);
        if (mode == 1) erase_cells(0, col + 1), canvas.empty_rows(0, row);
    }
    void erase_line(int mode) {
        if (dialect == Dialect::art) return;  // ansilove skips EL
        if (mode == 0) erase_cells(col, cursor_limit);
        if (mode == 1) erase_cells(0, col + 1);
        if (mode == 2) erase_cells(0, cursor_limit);
    }

    // A 16-colour code drops the colour past the 16 of its side, as a terminal does;
    // in art so do bold and blink, which ansilove takes for colour codes.
    void rendition(const Parameters& p) {
        if (p.count == 0 && dialect == Dialect::terminal) sgr = Rendition{};
        const bool art = dialect == Dialect::art;
        for (int i = 0; i < p.count; ++i) {
            // ansilove reads the parameters between semicolons and skips empty ones;
            // the parts after a colon belong to the parameter before them.
            if (p.sub[i] || (!p.given[i] && art)) continue;
            const int v = p[i];
            if (v == 0) {
                sgr = Rendition{};
            } else if (v == 1) {
                sgr.bold = true, sgr.fg |= 8;
                if (art) sgr.fg_extended = colour_none;
            } else if (v == 5 || v == 6) {
                sgr.blink = true;
                if (art) sgr.bg_extended = colour_none;
            } else if (v == 7) {
                sgr.reverse = true;
            } else if (v == 22) {
                if (sgr.bold) sgr.fg &= 7;
                sgr.bold = false;
            } else if (v == 25) {
                sgr.blink = false;
            } else if (v == 27) {
                sgr.reverse = false;
            } else if (v >= 30 && v <= 37) {
                sgr.fg = pc_colour[v - 30] | (sgr.bold ? 8 : 0), sgr.fg_extended = colour_none;
            } else if (v == 39) {
                sgr.fg = 7 | (sgr.bold ? 8 : 0), sgr.fg_extended = colour_none;
            } else if (v >= 40 && v <= 47) {
                sgr.bg = pc_colour[v - 40], sgr.bg_extended = colour_none;
            } else if (v == 49) {
                sgr.bg = 0, sgr.bg_extended = colour_none;
            } else if (v >= 90 && v <= 97) {
                sgr.fg = pc_colour[v - 90] | 8, sgr.fg_extended = colour_none;
            } else if (v >= 100 && v <= 107) {
                sgr.bg = pc_colour[v - 100] | 8, sgr.bg_extended = colour_none;
            } else if ((v == 38 || v == 48) && i + 1 < p.count) {
                const ExtendedColour colour =
                    p.sub[i + 1] ? colon_colour(p, i, i) : semicolon_colour(p, i, i);
                if (colour != colour_none) (v == 38 ? sgr.fg_extended : sgr.bg_extended) = colour;
            }
        }
    }
    static int component(int v) { return std::clamp(v, 0, 255); }
    // 38;5;n and 38;2;r;g;b (48 for the background) from p[i]; `last` becomes the
    // last parameter taken. None when the parameters stop short.
    static ExtendedColour semicolon_colour(const Parameters& p, int i, int& last) {
        if (p[i + 1] == 5 && i + 2 < p.count) return last = i + 2, colour_256(component(p[i + 2]));
        if (p[i + 1] == 2 && i + 4 < p.count)
            return last = i + 4, colour_rgb(component(p[i + 2]), component(p[i + 3]), component(p[i + 4]));
        last = i + 1;
        return colour_none;
    }
    // 38:5:n, 38:2::r:g:b (an empty or given colour space before the components) and
    // 38:2:r:g:b; the whole group after the colons is taken.
    static ExtendedColour colon_colour(const Parameters& p, int i, int& last) {
        last = i + 1;
        while (last + 1 < p.count && p.sub[last + 1]) ++last;
        const int parts = last - i;  // the kind and what follows it
        if (p[i + 1] == 5 && parts >= 2) return colour_256(component(p[i + 2]));
        const int first = parts >= 5 ? i + 3 : i + 2;
        if (p[i + 1] == 2 && parts >= 4)
            return colour_rgb(component(p[first]), component(p[first + 1]), component(p[first + 2]));
        return colour_none;
    }

    // ESC "[0;R;G;Bt" (background) and ESC "[1;R;G;Bt" (foreground): PabloDraw's 24-bit
    // colours, read as ansilove reads them: the numbers between semicolons (empty
    // ones skipped, one past 255 read as 0, missing ones 0). Black is no colour at all,
    // and a value below 16 is that entry of ansilove's palette, in ANSI order.
    void true_colour(const Parameters& p) {
        int v[4] = {};
        int n = 0;
        for (int i = 0; i < p.count && n < 4; ++i)
            if (p.given[i] && !p.sub[i]) v[n++] = p[i] > 255 ? 0 : p[i];
        if (n == 0 || (v[0] != 0 && v[0] != 1)) return;
        const uint32_t rgb = static_cast<uint32_t>(v[1] << 16 | v[2] << 8 | v[3]);
        const ExtendedColour colour = rgb == 0   ? colour_none
                                      : rgb < 16 ? colour_256(static_cast<int>(rgb))
                                                 : colour_rgb(rgb);
        (v[0] == 1 ? sgr.fg_extended : sgr.bg_extended) = colour;
    }

    void cursor_position(const Parameters& p) {
        if (dialect == Dialect::terminal) {
            row = std::clamp(p.count_at(0) - 1, 0, cursor_limit);
            col = std::clamp(p.count_at(1) - 1, 0, wrap - 1);
            return;
        }
        // ansilove: an explicit 0 is the row or column before the first, where nothing
        // shows, and a column past the edge stays there.
        row = std::min(p.given[0] ? p[0] - 1 : 0, cursor_limit);
        col = std::min(p.count > 1 && p.given[1] ? p[1] - 1 : 0, cursor_limit);
    }

    // A sequence with a colon is read only for its colours.
    void sequence(const Parameters& p, bool is_private, bool colon, uint8_t final) {
        if (is_private || (colon && final != 'm')) return;
        if (final != 'm') wrap_pending = false;
        const int n = p.count_at(0);
        // The terminal keeps the cursor within the row; ansilove lets C reach the
        // column past the last, which wraps at the next byte.
        const int last_col = dialect == Dialect::art ? wrap : wrap - 1;
        switch (final) {
            case 'H':
            case 'f': cursor_position(p); break;
            case 'A': row = std::max(row - n, 0); break;
            case 'B': row = std::min(row + n, cursor_limit); break;
            case 'C': col = std::min(col + n, last_col); break;
            case 'D': col = std::max(col - n, 0); break;
            case 'E': row = std::min(row + n, cursor_limit), col = 0; break;
            case 'F': row = std::max(row - n, 0), col = 0; break;
            case 'G': col = std::min(n, wrap) - 1; break;
            case 'd': row = std::min(n, cursor_limit) - 1; break;
            case 's': saved_row = row, saved_col = col; break;
            case 'u': row = saved_row, col = saved_col; break;
            case 'J': erase_display(p[0]); break;
            case 'K': erase_line(p[0]); break;
            case 'X': erase_cells(col, col + std::min(n, cursor_limit)); break;
            case '@': shift_cells(std::min(n, cursor_limit)); break;
            case 'P': shift_cells(-std::min(n, cursor_limit)); break;
            case 'L': lines(n); break;
            case 'M': lines(-n); break;
            case 'S': shift_rows(screen_top(), screen_bottom(), -std::min(n, screen_rows)); break;
            case 'T': shift_rows(screen_top(), screen_bottom(), std::min(n, screen_rows)); break;
            case 'm': rendition(p); break;
            case 't': true_colour(p); break;
            default: break;
        }
    }
    // Lines inserted (n > 0) or deleted at the cursor's row, within the screen.
    void lines(int n) {
        const int bottom = screen_bottom();
        if (row < screen_top() || row > bottom) return;
        shift_rows(row, bottom, std::clamp(n, -screen_rows, screen_rows));
    }

    void save_state() { saved_state = {row, col, sgr}; }
    void restore_state() { row = saved_state.row, col = saved_state.col, sgr = saved_state.sgr; }
};

// The columns the art wraps at: its SAUCE width, else the 80 of the DOS screen.
int wrap_columns(const SauceInfo& sauce) {
    const int width = sauce.present ? sauce.width() : 0;
    return width > 0 ? width : default_columns;
}

// Where the string control starting at bytes[i] (just past its introducer) ends: past
// its BEL or ESC "\". Zero when it has no end within the limit.
size_t string_control_end(std::span<const uint8_t> bytes, size_t i) {
    const size_t limit = std::min(bytes.size(), i + string_control_limit);
    for (; i < limit; ++i) {
        if (bytes[i] == bell) return i + 1;
        if (bytes[i] == escape && i + 1 < bytes.size() && bytes[i + 1] == '\\') return i + 2;
    }
    return 0;
}

bool is_string_introducer(uint8_t b) { return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X'; }

// The escape at bytes[i - 1] that is not a control sequence; returns where play goes
// on. ESC 7 and ESC 8 save and restore the cursor and colours, and a string control
// goes whole. Any other escape: ansilove drops the ESC alone and shows what follows,
// a terminal drops the pair.
size_t other_escape(std::span<const uint8_t> bytes, size_t i, Driver& driver) {
    const uint8_t b = bytes[i];
    if (b == '7') return driver.save_state(), i + 1;
    if (b == '8') return driver.restore_state(), i + 1;
    if (is_string_introducer(b))
        if (const size_t end = string_control_end(bytes, i + 1); end != 0) return end;
    if (driver.dialect == Dialect::art) return i;
    return b >= 0x30 && b <= 0x7E ? i + 1 : i;
}

// The control sequence whose parameters start at bytes[i]; returns where play goes on.
size_t control_sequence(std::span<const uint8_t> bytes, size_t i, Driver& driver) {
    const size_t size = bytes.size();
    Parameters p;
    bool is_private = false, in_number = false, colon = false, after_colon = false;
    // A new parameter; true when there was room for it.
    const auto begin_parameter = [&] {
        if (p.count >= max_parameters) return false;
        p.sub[p.count++] = after_colon;
        return true;
    };
    while (i < size && bytes[i] >= 0x30 && bytes[i] <= 0x3F) {
        const uint8_t c = bytes[i++];
        if (c >= '0' && c <= '9') {
            if (!in_number && begin_parameter()) in_number = true, after_colon = false;
            if (p.count > 0 && in_number) {
                int& v = p.value[p.count - 1];
                v = std::min(v * 10 + (c - '0'), 99999);
                p.given[p.count - 1] = true;
            }
        } else if (c == ';' || c == ':') {
            if (!in_number) begin_parameter();  // an empty parameter
            in_number = false;
            after_colon = c == ':';
            colon = colon || after_colon;
        } else {
            is_private = true;  // '?', '=', '<' and '>'
        }
    }
    while (i < size && bytes[i] >= 0x20 && bytes[i] <= 0x2F) ++i;  // intermediate bytes
    if (i >= size) return size;
    const uint8_t final = bytes[i++];
    if (final >= 0x40 && final <= 0x7E) driver.sequence(p, is_private, colon, final);
    return i;
}

// Plays the bytes through the driver. `next_glyph` takes the printable character at
// a position and returns its CP437 code, advancing the position.
template <typename NextGlyph>
void play(std::span<const uint8_t> bytes, Driver& driver, NextGlyph next_glyph) {
    const size_t size = bytes.size();
    size_t i = 0;
    while (i < size) {
        driver.wrap_if_past_edge();
        const uint8_t b = bytes[i];
        if (b == end_of_file) return;
        if (b == '\r') {
            driver.carriage_return(), ++i;
        } else if (b == '\n') {
            driver.line_feed(), ++i;
        } else if (b == '\t') {
            driver.tab(), ++i;
        } else if (b == escape) {
            if (++i >= size) return;
            i = bytes[i] == '[' ? control_sequence(bytes, i + 1, driver) : other_escape(bytes, i, driver);
        } else {
            driver.put(next_glyph(i));
        }
    }
}

// The CP437 code of a Unicode character outside the code page: a look-alike, or '?'.
uint8_t nearest_glyph(char32_t c) {
    static const std::unordered_map<char32_t, uint8_t> look_alike = {
        {0x2018, '\''}, {0x2019, '\''}, {0x201C, '"'},  {0x201D, '"'},  {0x2013, '-'},  {0x2014, '-'},
        {0x2026, '.'},  {0x2022, 0x07}, {0x2501, 0xC4}, {0x2503, 0xB3}, {0x250F, 0xDA}, {0x2513, 0xBF},
        {0x2517, 0xC0}, {0x251B, 0xD9}, {0x2523, 0xC3}, {0x252B, 0xB4}, {0x2533, 0xC2}, {0x253B, 0xC1},
        {0x254B, 0xC5}, {0x256D, 0xDA}, {0x256E, 0xBF}, {0x256F, 0xD9}, {0x2570, 0xC0}, {0x2574, 0xC4},
        {0x2576, 0xC4}, {0x2575, 0xB3}, {0x2577, 0xB3}, {0x2594, 0xDF}, {0x2581, 0xDC}, {0x2582, 0xDC},
        {0x2583, 0xDC}, {0x2585, 0xDC}, {0x2586, 0xDB}, {0x2587, 0xDB}, {0x2589, 0xDB}, {0x258A, 0xDD},
        {0x258B, 0xDD}, {0x258D, 0xDD}, {0x258E, 0xDD}, {0x258F, 0xDD}, {0x2595, 0xDE}, {0x2596, 0xDC},
        {0x2597, 0xDC}, {0x2598, 0xDF}, {0x259D, 0xDF}, {0x2599, 0xDB}, {0x259B, 0xDB}, {0x259C, 0xDB},
        {0x259F, 0xDB}, {0x259A, 0xB1}, {0x259E, 0xB1}, {0x25A0, 0xFE}, {0x25CF, 0x07}, {0x2B24, 0x07},
    };
    if (const auto found = look_alike.find(c); found != look_alike.end()) return found->second;
    // Latin letters with marks the code page lacks: their bare letter.
    static constexpr char latin1[] = "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";
    if (c >= 0xC0 && c <= 0xFF) return static_cast<uint8_t>(latin1[c - 0xC0]);
    return '?';
}

// Unicode to CP437 for the reader: one table built from the code page's glyphs.
uint8_t cp437_code(char32_t c) {
    static const std::unordered_map<char32_t, uint8_t> codes = [] {
        std::unordered_map<char32_t, uint8_t> table;
        for (int code = 255; code >= 0; --code) {
            const int back = cp437_from_unicode(cp437_to_unicode(static_cast<uint8_t>(code)));
            if (back >= 0) table[cp437_to_unicode(static_cast<uint8_t>(code))] = static_cast<uint8_t>(back);
        }
        return table;
    }();
    if (c >= 0x20 && c < 0x7F) return static_cast<uint8_t>(c);
    if (const auto found = codes.find(c); found != codes.end()) return found->second;
    return nearest_glyph(c);
}

// One UTF-8 character from bytes[i]; the caller checked the file is valid UTF-8, but
// a stray byte still reads as itself rather than running past the end.
char32_t decode_utf8(std::span<const uint8_t> bytes, size_t& i) {
    const uint8_t b = bytes[i++];
    const int more = b < 0xC0 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
    if (b < 0x80 || i + more > bytes.size()) return b;
    char32_t c = b & (0x3F >> more);
    for (int k = 0; k < more; ++k) c = c << 6 | (bytes[i++] & 0x3F);
    return c;
}

}  // namespace

void play_ansi_art(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image, bool utf8,
                   AnsiArtCost& cost) {
    // Nothing past the columns the art wraps at is drawn, as on its screen.
    image.width = std::min(image.width, wrap_columns(sauce));
    if (sauce.present) image.expect_rows(sauce.height());
    Driver driver{image, &cost, utf8 ? Dialect::terminal : Dialect::art, wrap_columns(sauce), image.ice};
    if (!utf8) {
        play(content, driver, [&](size_t& i) { return content[i++]; });
    } else {
        play(content, driver, [&](size_t& i) {
            const char32_t c = decode_utf8(content, i);
            return c < 0x20 ? static_cast<uint8_t>(c) : cp437_code(c);
        });
    }
    driver.canvas.finish();
}

bool read_ansi_art(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                   std::string& /*error*/) {
    AnsiArtCost cost;
    play_ansi_art(content, sauce, image, false, cost);
    return true;
}

bool read_utf8_ansi(std::span<const uint8_t> content, const SauceInfo& sauce, ArtImage& image,
                    std::string& /*error*/) {
    AnsiArtCost cost;
    play_ansi_art(content, sauce, image, true, cost);
    return true;
}
