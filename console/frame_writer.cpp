// The frame writer: compares the page with what the terminal was last sent and
// writes only the cells that look different. Colours stay set from one frame to the
// next, so a drawing key that plots beside the last plot costs its glyph and a
// cursor step back.
#include "console/frame_writer.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "console/cp437.hpp"

namespace {

constexpr int screen_columns = 80;  // terminal columns of the page, in both widths
constexpr int longest_rewrite = 3;  // cells rewritten rather than stepped over

// "1" for ESC [ 1 m: a string of the SGR form, whose parameters can join others.
bool sgr_parameters(const std::string& s, std::string& parameters) {
    if (s.size() < 3 || s[0] != '\033' || s[1] != '[' || s.back() != 'm') return false;
    for (size_t i = 2; i + 1 < s.size(); ++i)
        if (!(s[i] == ';' || (s[i] >= '0' && s[i] <= '9'))) return false;
    parameters.assign(s.begin() + 2, s.end() - 1);
    if (parameters.empty()) parameters = "0";
    return true;
}

void append_number(std::string& out, int n) {
    char digits[12];
    int length = 0;
    do {
        digits[length++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n > 0);
    while (length > 0) out += digits[--length];
}

// The first and last cells of a row that look different in glyph, attribute or
// extended colours (none where a side has no colours); false where none does.
bool row_span_changed(const Cell* cells, const Cell* before, const CellColours* colours,
                      const CellColours* was, int columns, int& from, int& to) {
    const auto same = [&](int x) {
        return cells[x].ch == before[x].ch && cells[x].attr == before[x].attr &&
               (colours ? colours[x] : CellColours{}) == (was ? was[x] : CellColours{});
    };
    from = 0;
    while (from < columns && same(from)) ++from;
    if (from == columns) return false;
    to = columns - 1;
    while (same(to)) --to;
    return true;
}

}  // namespace

ExtendedDepth frame_extended_depth(ColourDepth depth, const char* colorterm, bool rgb_flag, int colours) {
    if (depth == ColourDepth::mono) return ExtendedDepth::none;
    const std::string_view says = colorterm != nullptr ? colorterm : "";
    if (says == "truecolor" || says == "24bit" || rgb_flag) return ExtendedDepth::direct;
    return colours >= 256 ? ExtendedDepth::xterm256 : ExtendedDepth::none;
}

void frame_ansi_cursor_to(std::string& out, int row, int column) {
    out += "\033[";
    append_number(out, row + 1);
    out += ';';
    append_number(out, column + 1);
    out += 'H';
}

FrameWriter::FrameWriter(TerminalStrings terminal, ColourDepth colour_depth, ExtendedDepth extended_depth)
    : strings(std::move(terminal)),
      depth(colour_depth),
      extended(colour_depth == ColourDepth::mono ? ExtendedDepth::none : extended_depth) {
    const auto parse = [](const std::string& s, SgrParameters& p) { p.ok = sgr_parameters(s, p.text); };
    parse(strings.attributes_off, off_sgr);
    parse(strings.bold, bold_sgr);
    parse(strings.blink, blink_sgr);
    parse(strings.reverse, reverse_sgr);
    for (int i = 0; i < 16; ++i) {
        parse(strings.foreground[i], fg_sgr[i]);
        parse(strings.background[i], bg_sgr[i]);
    }
    if (strings.cursor_to == nullptr) strings.cursor_to = frame_ansi_cursor_to;
    set_size(25, screen_columns);
}

void FrameWriter::set_size(int terminal_lines, int terminal_columns) {
    lines = std::max(terminal_lines, 1);
    columns_on_terminal = std::max(terminal_columns, 1);
    shown.assign(static_cast<size_t>(lines) * columns_on_terminal, Shown{});
    forget();
}

void FrameWriter::forget() {
    need_full = true;
    pen.known = false;
    cursor_row = cursor_col = -1;
}

void FrameWriter::build_looks(bool bright_backgrounds) {
    for (int attr = 0; attr < 256; ++attr)
        looks[attr] = terminal_cell_look(static_cast<uint8_t>(attr), bright_backgrounds, depth);
    looks_bright = bright_backgrounds;
    looks_built = true;
}

// One string of a pen change. Strings of the SGR form join the sequence before them
// when nothing came between, so a change of colour and attribute is one sequence.
void FrameWriter::add_sgr(std::string& out, const std::string& piece, const SgrParameters& p) {
    if (piece.empty()) return;
    if (!p.ok) {
        out += piece;
        sgr_end = std::string::npos;
        return;
    }
    if (sgr_end != out.size()) {
        out += piece;
    } else {
        // ESC [ m joined to what follows says its 0.
        if (out[out.size() - 2] == '[')
            out.back() = '0';
        else
            out.pop_back();
        out += ';';
        out += p.text;
        out += 'm';
    }
    sgr_end = out.size();
}

// An extended colour is always an SGR sequence of its own making: 38;5;n for an entry
// of the 256 (past the 16 that every terminal has its own idea of) and 38;2;r;g;b.
void FrameWriter::add_colour(std::string& out, bool foreground, int colour) {
    if (colour >= 0 && colour < 16) {
        add_sgr(out, (foreground ? strings.foreground : strings.background)[colour],
                (foreground ? fg_sgr : bg_sgr)[colour]);
        return;
    }
    SgrParameters p;
    p.ok = true;
    p.text = foreground ? "38;" : "48;";
    const auto c = static_cast<ExtendedColour>(colour);
    if (colour_is_256(c)) {
        p.text += "5;";
        append_number(p.text, static_cast<int>(c & 0xFF));
    } else {
        p.text += "2;";
        append_number(p.text, static_cast<int>(c >> 16 & 0xFF));
        p.text += ';';
        append_number(p.text, static_cast<int>(c >> 8 & 0xFF));
        p.text += ';';
        append_number(p.text, static_cast<int>(c & 0xFF));
    }
    add_sgr(out, "\033[" + p.text + "m", p);
}

FrameWriter::Ink FrameWriter::ink_of(const CellLook& how, CellColours colours) {
    Ink ink{how.fg, how.bg, how.bold, how.blink, how.reverse};
    if (colours.fg != colour_none) {
        ink.fg = static_cast<int>(colours.fg);
        ink.bold = false;
    }
    if (colours.bg != colour_none) ink.bg = static_cast<int>(colours.bg);
    return ink;
}

void FrameWriter::set_pen(std::string& out, const Ink& how) {
    const bool colours = depth != ColourDepth::mono;
    if (pen_draws(how)) return;
    if (!pen.known || (pen.bold && !how.bold) || (pen.blink && !how.blink) || (pen.reverse && !how.reverse)) {
        add_sgr(out, strings.attributes_off, off_sgr);
        pen = Pen{};
        pen.known = true;
    }
    if (how.bold && !pen.bold) add_sgr(out, strings.bold, bold_sgr);
    if (how.blink && !pen.blink) add_sgr(out, strings.blink, blink_sgr);
    if (how.reverse && !pen.reverse) add_sgr(out, strings.reverse, reverse_sgr);
    if (colours && pen.fg != how.fg) add_colour(out, true, how.fg);
    if (colours && pen.bg != how.bg) add_colour(out, false, how.bg);
    pen.bold = how.bold;
    pen.blink = how.blink;
    pen.reverse = how.reverse;
    if (colours) {
        pen.fg = how.fg;
        pen.bg = how.bg;
    }
}

// The pen as it is draws cells of this look.
bool FrameWriter::pen_draws(const Ink& how) const {
    return pen.known && pen.bold == how.bold && pen.blink == how.blink && pen.reverse == how.reverse &&
           (depth == ColourDepth::mono || (pen.fg == how.fg && pen.bg == how.bg));
}

// How the cells of a look are drawn: a page attribute's, or the border's blank.
const CellLook& FrameWriter::how_of(uint16_t look) const {
    return look < border_look ? looks[look] : border_how;
}

// The cursor to a terminal cell, the short way where there is one: nothing when it
// is there, the cells between written again when they show in the pen as it is and
// that is shorter than a step, one step right or a few steps left, else the cursor
// address.
void FrameWriter::move_to(std::string& out, int row, int col) {
    if (cursor_row == row && cursor_col >= 0) {
        const int distance = col - cursor_col;
        if (distance == 0) return;
        if (distance > 0 && distance <= longest_rewrite) {
            const Shown* between = shown.data() + static_cast<size_t>(row) * columns_on_terminal + cursor_col;
            const size_t step =
                distance == 1 && !strings.cursor_right.empty() ? strings.cursor_right.size() : 6;
            size_t bytes = 0;
            for (int k = 0; k < distance && bytes < step; ++k) {
                const uint16_t look = between[k].look;
                const bool same_pen = look != unknown && pen_draws(ink_of(how_of(look), between[k].extended));
                bytes = same_pen ? bytes + cp437_utf8_length(between[k].glyph) : step;
            }
            if (bytes < step) {
                for (int k = 0; k < distance; ++k) cp437_append_utf8(out, between[k].glyph);
                sgr_end = std::string::npos;
                cursor_col = col;
                return;
            }
        }
        if (distance == 1 && !strings.cursor_right.empty()) {
            out += strings.cursor_right;
            sgr_end = std::string::npos;
            cursor_col = col;
            return;
        }
        if (distance < 0 && distance >= -4 && !strings.cursor_left.empty()) {
            for (int k = 0; k < -distance; ++k) out += strings.cursor_left;
            sgr_end = std::string::npos;
            cursor_col = col;
            return;
        }
    }
    strings.cursor_to(out, row, col);
    sgr_end = std::string::npos;
    cursor_row = row;
    cursor_col = col;
}

// Writes one terminal cell unless it already shows `glyph` in `look`.
void FrameWriter::put(std::string& out, int row, int col, char32_t glyph, uint16_t look,
                      CellColours colours) {
    if (row >= lines || col >= columns_on_terminal) return;
    Shown& cell = shown[static_cast<size_t>(row) * columns_on_terminal + col];
    if (cell.same(glyph, look, colours)) return;
    // Where writing the last cell of the screen would scroll it, that cell is left.
    if (row == lines - 1 && col == columns_on_terminal - 1 && strings.auto_margins &&
        !strings.eat_newline_glitch)
        return;
    move_to(out, row, col);
    set_pen(out, ink_of(how_of(look), colours));
    cp437_append_utf8(out, glyph);
    sgr_end = std::string::npos;
    cell = Shown{glyph, look, colours};
    // After the last column the terminal waits at the margin or has wrapped.
    cursor_col = col + 1 < columns_on_terminal ? col + 1 : -1;
}

// An extended colour as this terminal is sent it: exactly at 24 bits (an entry of the
// 256 past the 16 as itself), the nearest entry of the 256 at 256 colours, and none
// where the attribute's colours stand for it.
CellColours FrameWriter::as_sent(CellColours colours) {
    const auto sent = [this](ExtendedColour c) -> ExtendedColour {
        if (c == colour_none) return c;
        if (colour_is_256(c) && (c & 0xFF) >= 16) return c;
        const uint32_t rgb = extended_rgb(c, 0);
        return extended == ExtendedDepth::direct ? colour_rgb(rgb) : nearest_of_256(rgb);
    };
    if (extended == ExtendedDepth::none) return {};
    return {sent(colours.fg), sent(colours.bg)};
}

ExtendedColour FrameWriter::nearest_of_256(uint32_t rgb) {
    NearestEntry& known = nearest_entries[(rgb * 2654435761u) >> 24];
    if (known.rgb != rgb) known = {rgb, colour_256(nearest_xterm256(rgb))};
    return known.entry;
}

void FrameWriter::draw_row_span(std::string& out, int row, const Cell* cells, int from, int to, int width,
                                const uint8_t* latin1, const CellColours* colours) {
    for (int x = from; x <= to; ++x) {
        const uint8_t attr = cells[x].attr;
        const CellColours sent = colours != nullptr ? as_sent(colours[x]) : CellColours{};
        const bool latin1_glyph = latin1 != nullptr && latin1[x] != 0;
        if (width == 1) {
            const char32_t glyph =
                latin1_glyph ? latin1_to_unicode(cells[x].ch) : cp437_to_unicode(cells[x].ch);
            put(out, row, x, glyph, attr, sent);
        } else if (latin1_glyph) {
            put(out, row, 2 * x, latin1_to_unicode(cells[x].ch), attr, sent);
            put(out, row, 2 * x + 1, U' ', attr, sent);
        } else {
            const WideGlyphs wide = terminal_wide_cell(cells[x].ch);
            put(out, row, 2 * x, wide.first, attr, sent);
            put(out, row, 2 * x + 1, wide.second, attr, sent);
        }
    }
}

// Everything beyond the screen's cells shows the border colour.
void FrameWriter::draw_border(std::string& out) {
    border_how = CellLook{7, static_cast<uint8_t>(drawn_border & 15)};
    if (depth == ColourDepth::eight) border_how.bg &= 7;
    if (depth == ColourDepth::mono) border_how.bg = 0;
    for (int y = 0; y < lines; ++y) draw_border_row(out, y);
}

void FrameWriter::draw_border_row(std::string& out, int row) {
    for (int x = row < drawn_rows ? drawn_columns * drawn_cell_width : 0; x < columns_on_terminal; ++x)
        put(out, row, x, U' ', border_look, {});
}

// The rows top..bottom of what the terminal shows and of the screen drawn move up
// (or down) by one, as a scroll moves them; the row that comes in is unknown.
void FrameWriter::shift_rows(int top, int bottom, bool up, int columns) {
    const auto terminal_row = [&](int y) {
        return shown.begin() + static_cast<ptrdiff_t>(y) * columns_on_terminal;
    };
    const auto screen_row = [&](int y) { return drawn.begin() + static_cast<ptrdiff_t>(y) * columns; };
    if (up) {
        std::copy(terminal_row(top + 1), terminal_row(bottom + 1), terminal_row(top));
        std::copy(screen_row(top + 1), screen_row(bottom + 1), screen_row(top));
    } else {
        std::copy_backward(terminal_row(top), terminal_row(bottom), terminal_row(bottom + 1));
        std::copy_backward(screen_row(top), screen_row(bottom), screen_row(bottom + 1));
    }
    const int entering = up ? bottom : top;
    std::fill(terminal_row(entering), terminal_row(entering + 1), Shown{});
}

// A view moved by a row: where the rows from `top`, the first that differs from the
// screen drawn (first at `column`), are the ones it showed one row along, the terminal scrolls them
// (within a region when rows around them stay, such as the status line), and only the
// row that comes in is drawn. False, and nothing written, when the frame is not such a
// move or the terminal cannot scroll so.
bool FrameWriter::scroll_rows(std::string& out, const ScreenImage& screen, int top, int column) {
    const int columns = screen.columns, rows = std::min(screen.rows, lines);
    // A key changes a cell or a few: the first that differs tells at once that the row
    // shows neither neighbour's.
    const auto cell_moved = [&](int to_row, int from_row) {
        const Cell a = screen.cells[static_cast<size_t>(to_row) * columns + column];
        const Cell b = drawn[static_cast<size_t>(from_row) * columns + column];
        return a.ch == b.ch && a.attr == b.attr;
    };
    if (top + 1 >= rows || (!cell_moved(top, top + 1) && !cell_moved(top + 1, top))) return false;
    const size_t row_bytes = sizeof(Cell) * columns;
    const auto now = [&](int y) { return screen.cells.data() + static_cast<size_t>(y) * columns; };
    const auto was = [&](int y) { return drawn.data() + static_cast<size_t>(y) * columns; };
    const auto same = [&](const Cell* a, const Cell* b) { return std::memcmp(a, b, row_bytes) == 0; };
    // The rows that show the one below (or above) what they showed.
    int moved_up = 0, moved_down = 0;
    while (top + moved_up + 1 < rows && same(now(top + moved_up), was(top + moved_up + 1))) ++moved_up;
    while (top + moved_down + 1 < rows && same(now(top + moved_down + 1), was(top + moved_down)))
        ++moved_down;
    const bool up = moved_up >= moved_down;
    const int bottom = top + std::max(moved_up, moved_down);  // the region's last row
    // Rows alike (blank ones) look moved too: what counts is how many rows differ, all
    // of which drawing would rewrite. Below a few rows drawing costs about as much.
    constexpr int fewest_rows = 4;
    if (bottom - top + 1 < fewest_rows) return false;
    int differing = 0;
    for (int y = top; y <= bottom && differing < fewest_rows; ++y) differing += !same(now(y), was(y));
    if (differing < fewest_rows) return false;
    const std::string& step = up ? strings.scroll_forward : strings.scroll_reverse;
    const bool whole = top == 0 && bottom == lines - 1;
    if (step.empty() || (!whole && strings.scroll_region == nullptr)) return false;
    if (!whole) strings.scroll_region(out, top, bottom);
    strings.cursor_to(out, up ? bottom : top, 0);
    out += step;
    // Setting a region homes the cursor on most terminals.
    if (!whole) strings.scroll_region(out, 0, lines - 1);
    sgr_end = std::string::npos;
    cursor_row = cursor_col = -1;
    shift_rows(top, bottom, up, columns);
    const int entering = up ? bottom : top;
    draw_row_span(out, entering, now(entering), 0, columns - 1, screen.cell_width, nullptr, nullptr);
    std::copy(now(entering), now(entering) + columns,
              drawn.begin() + static_cast<ptrdiff_t>(entering) * columns);
    draw_border_row(out, entering);
    return true;
}

// Clears the terminal. Where a clear fills with the current colours, they are light
// grey on black first, so that the blanks of a page on black are already there; at
// no colours the clear leaves what attribute 07h looks like.
void FrameWriter::repaint(std::string& out) {
    add_sgr(out, strings.attributes_off, off_sgr);
    pen = Pen{};
    pen.known = true;
    Shown after_clear{};  // unknown: the terminal's own default colours
    if (depth == ColourDepth::mono) {
        after_clear = Shown{U' ', 0x07, {}};
    } else if (strings.back_colour_erase) {
        set_pen(out, ink_of(looks[0x07], {}));
        after_clear = Shown{U' ', 0x07, {}};
    }
    out += strings.clear;
    sgr_end = std::string::npos;
    std::fill(shown.begin(), shown.end(), after_clear);
    cursor_row = cursor_col = 0;
}

void FrameWriter::frame(std::string& out, const ScreenImage& screen, bool bright_backgrounds, int border) {
    sgr_end = std::string::npos;
    if (!looks_built || looks_bright != bright_backgrounds) {
        build_looks(bright_backgrounds);
        need_full = true;
    }
    const int columns = screen.columns, rows = screen.rows;
    if (columns != drawn_columns || rows != drawn_rows || screen.cell_width != drawn_cell_width ||
        border != drawn_border)
        need_full = true;
    const bool full = need_full;
    drawn_columns = columns;
    drawn_rows = rows;
    drawn_cell_width = screen.cell_width;
    drawn_border = border;
    if (full) {
        repaint(out);
        drawn.assign(screen.cells.size(), Cell{});
    }

    // Row by row: a screen compared whole first would be compared twice up to the
    // first row that changed. A row whose cells change glyph set is drawn whole.
    const size_t row_bytes = sizeof(Cell) * columns;
    const bool latin1_now = !screen.latin1.empty();
    const bool latin1_before = !full && !drawn_latin1.empty();
    const std::vector<uint8_t> none(latin1_now || latin1_before ? static_cast<size_t>(columns) : 0, 0);
    // Extended colours count only where the terminal shows them.
    const bool colours_now = extended != ExtendedDepth::none && !screen.colours.empty();
    const bool colours_before = !full && !drawn_colours.empty();
    bool scroll_tried = false;
    for (int y = 0; y < rows; ++y) {
        const Cell* cells = screen.cells.data() + static_cast<size_t>(y) * columns;
        Cell* before = drawn.data() + static_cast<size_t>(y) * columns;
        const size_t row_start = static_cast<size_t>(y) * columns;
        const uint8_t* latin1 = latin1_now ? screen.latin1.data() + row_start : nullptr;
        bool glyphs_changed = false;
        if (latin1_now || latin1_before) {
            const uint8_t* was = latin1_before ? drawn_latin1.data() + row_start : none.data();
            glyphs_changed =
                std::memcmp(latin1 ? latin1 : none.data(), was, static_cast<size_t>(columns)) != 0;
        }
        const CellColours* colours = colours_now ? screen.colours.data() + row_start : nullptr;
        int from = 0, to = columns - 1;
        if (!full && !glyphs_changed) {
            if (colours_now || colours_before) {
                const CellColours* was = colours_before ? drawn_colours.data() + row_start : nullptr;
                if (!row_span_changed(cells, before, colours, was, columns, from, to)) continue;
            } else {
                if (std::memcmp(cells, before, row_bytes) == 0) continue;
                while (cells[from].ch == before[from].ch && cells[from].attr == before[from].attr) ++from;
                // The first row that differs may begin rows that moved: scrolled, they are
                // compared again. A screen with colours past the 16 is drawn row by row.
                if (!scroll_tried && !latin1_now && !latin1_before) {
                    scroll_tried = true;
                    if (scroll_rows(out, screen, y, from)) {
                        --y;
                        from = 0;
                        continue;
                    }
                }
                while (cells[to].ch == before[to].ch && cells[to].attr == before[to].attr) --to;
            }
        }
        draw_row_span(out, y, cells, from, to, screen.cell_width, latin1, colours);
        std::copy(cells + from, cells + to + 1, before + from);
    }
    drawn_latin1 = screen.latin1;
    if (colours_now)
        drawn_colours = screen.colours;
    else
        drawn_colours.clear();
    if (full) draw_border(out);
    need_full = false;

    const int col = std::clamp(screen.cursor_col, 0, columns - 1);
    const int row = std::clamp(screen.cursor_row, 0, rows - 1);
    move_to(out, row, col * screen.cell_width);
}

void FrameWriter::notice(std::string& out, std::string_view text) {
    sgr_end = std::string::npos;
    add_sgr(out, strings.attributes_off, off_sgr);
    out += strings.clear;
    out.append(text.data(), text.size());
    forget();
}

void FrameWriter::attributes_off(std::string& out) {
    sgr_end = std::string::npos;
    add_sgr(out, strings.attributes_off, off_sgr);
    pen = Pen{};
    pen.known = true;
}
