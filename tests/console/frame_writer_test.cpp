// The frame writer against a small terminal that runs what it writes: after any run
// of page changes the terminal looks like the page, at every colour depth and in
// both widths; and a frame costs only what changed.
#include "console/frame_writer.hpp"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.hpp"

namespace {

// A page of `columns` cells by 25 rows as the screen the frame writer draws.
ScreenImage screen_of(const Cell* page, int columns, int cursor_col, int cursor_row) {
    ScreenImage screen;
    screen.columns = columns;
    screen.rows = 25;
    screen.cell_width = 80 / columns;
    screen.cells.assign(page, page + columns * 25);
    screen.cursor_col = cursor_col;
    screen.cursor_row = cursor_row;
    return screen;
}

// A terminal of the ANSI kind: SGR (with 38;5 and 48;5, and 38;2 and 48;2, whose
// colours it keeps as rgb_flag | 0xRRGGBB), cursor address, one step
// right, backspace, clear (filling with the background where `bce`), shift-in,
// UTF-8 glyphs, and a right margin that waits (xenl) or wraps and scrolls.
struct Terminal {
    static constexpr int rgb_flag = 1 << 24;
    struct Cell {
        char32_t glyph = U' ';
        // Colours are terminal numbers; -1 is the terminal's own default, which no SGR colour
        // parameter produces.
        int fg = -1, bg = -1;
        bool bold = false, blink = false, reverse = false;
    };
    int lines, cols;
    bool bce, xenl;
    std::vector<Cell> cells;
    int row = 0, col = 0;
    bool pending_wrap = false;
    Cell pen;
    int scrolls = 0;
    int region_top = 0, region_bottom;  // the rows that line feed and reverse index scroll

    Terminal(int l, int c, bool back_colour_erase, bool eat_newline)
        : lines(l), cols(c), bce(back_colour_erase), xenl(eat_newline), cells(l * c), region_bottom(l - 1) {}

    // The region's rows move up (or down) by one; the row that comes in is blank in
    // the background, where `bce`.
    void scroll_region(bool up) {
        ++scrolls;
        const auto row_at = [&](int y) { return cells.begin() + y * cols; };
        if (up)
            std::copy(row_at(region_top + 1), row_at(region_bottom + 1), row_at(region_top));
        else
            std::copy_backward(row_at(region_top), row_at(region_bottom), row_at(region_bottom + 1));
        Cell blank;
        if (bce) blank.bg = pen.bg;
        const int entering = up ? region_bottom : region_top;
        std::fill(row_at(entering), row_at(entering + 1), blank);
    }

    void sgr(const std::vector<int>& ps) {
        for (size_t i = 0; i < ps.size(); ++i) {
            const int p = ps[i];
            if (p == 0)
                pen = Cell{};
            else if (p == 1)
                pen.bold = true;
            else if (p == 5)
                pen.blink = true;
            else if (p == 7)
                pen.reverse = true;
            else if (p >= 30 && p <= 37)
                pen.fg = p - 30;
            else if (p >= 40 && p <= 47)
                pen.bg = p - 40;
            else if (p >= 90 && p <= 97)
                pen.fg = p - 82;
            else if (p >= 100 && p <= 107)
                pen.bg = p - 92;
            else if ((p == 38 || p == 48) && i + 2 < ps.size() && ps[i + 1] == 5) {
                (p == 38 ? pen.fg : pen.bg) = ps[i + 2];
                i += 2;
            } else if ((p == 38 || p == 48) && i + 4 < ps.size() && ps[i + 1] == 2) {
                (p == 38 ? pen.fg : pen.bg) = rgb_flag | ps[i + 2] << 16 | ps[i + 3] << 8 | ps[i + 4];
                i += 4;
            } else
                ADD_FAILURE() << "unexpected SGR " << p;
        }
    }

    void print(char32_t g) {
        // The wrap put off by the last glyph takes place now, before this one is stored. Any
        // cursor movement in between has cancelled it.
        if (pending_wrap) {
            pending_wrap = false;
            col = 0;
            if (++row == lines) {
                ++scrolls;
                row = lines - 1;
            }
        }
        Cell c = pen;
        c.glyph = g;
        cells[row * cols + col] = c;
        if (col + 1 < cols)
            ++col;
        else if (xenl)
            pending_wrap = true;
        else {
            // Without xenl the cursor wraps as soon as the last column is filled, so a glyph in
            // the bottom right corner scrolls the screen at once.
            col = 0;
            if (++row == lines) {
                ++scrolls;
                row = lines - 1;
            }
        }
    }

    void run(const std::string& s) {
        for (size_t i = 0; i < s.size();) {
            const auto c = static_cast<unsigned char>(s[i]);
            if (c == 0x1B && i + 1 < s.size() && s[i + 1] == '[') {
                size_t end = i + 2;
                while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
                ASSERT_LT(end, s.size()) << "sequence cut off";
                std::vector<int> ps{0};
                bool any = false;
                for (size_t k = i + 2; k < end; ++k) {
                    if (s[k] == ';')
                        ps.push_back(0);
                    else if (s[k] >= '0' && s[k] <= '9') {
                        ps.back() = ps.back() * 10 + (s[k] - '0');
                        any = true;
                    }
                }
                const char f = s[end];
                if (f == 'm')
                    sgr(ps);
                else if (f == 'H') {
                    row = std::max(ps[0], 1) - 1;
                    col = ps.size() > 1 ? std::max(ps[1], 1) - 1 : 0;
                    pending_wrap = false;
                } else if (f == 'C') {
                    col = std::min(col + std::max(any ? ps[0] : 1, 1), cols - 1);
                    pending_wrap = false;
                } else if (f == 'r') {
                    region_top = std::max(ps[0], 1) - 1;
                    region_bottom = ps.size() > 1 ? ps[1] - 1 : lines - 1;
                    row = col = 0;
                    pending_wrap = false;
                } else if (f == 'J' && ps[0] == 2) {
                    Cell blank;
                    if (bce) {
                        blank.fg = pen.fg;
                        blank.bg = pen.bg;
                    }
                    std::fill(cells.begin(), cells.end(), blank);
                } else
                    ADD_FAILURE() << "unexpected sequence " << f;
                i = end + 1;
            } else if (c == 0x1B && i + 1 < s.size() && s[i + 1] == 'M') {  // reverse index
                if (row == region_top)
                    scroll_region(false);
                else if (row > 0)
                    --row;
                pending_wrap = false;
                i += 2;
            } else if (c == 0x1B) {
                ADD_FAILURE() << "unexpected escape";
                i += 2;
            } else if (c == '\n') {  // line feed, which scrolls at the region's last row
                if (row == region_bottom)
                    scroll_region(true);
                else if (row < lines - 1)
                    ++row;
                pending_wrap = false;
                ++i;
            } else if (c == '\b') {
                if (col > 0 && !pending_wrap) --col;
                pending_wrap = false;
                ++i;
            } else if (c == 0x0F) {
                ++i;  // shift-in: the ASCII set, which is already in use
            } else if (c < 0x20) {
                ADD_FAILURE() << "unexpected control " << int(c);
                ++i;
            } else {
                const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
                char32_t g = n == 1 ? c : c & (0x7F >> n);
                for (int k = 1; k < n; ++k) g = g << 6 | (s[i + k] & 0x3F);
                print(g);
                i += n;
            }
        }
    }
};

struct TerminalSetup {
    const char* name;
    ColourDepth depth;
    bool bce, xenl;
    const char* sgr0;
    ExtendedDepth extended = ExtendedDepth::none;
};

void ansi_scroll_region(std::string& out, int top, int bottom) {
    out += "\033[" + std::to_string(top + 1) + ";" + std::to_string(bottom + 1) + "r";
}

TerminalStrings strings_for(const TerminalSetup& s) {
    TerminalStrings t;
    t.clear = "\033[H\033[2J";
    t.attributes_off = s.sgr0;
    t.bold = "\033[1m";
    t.blink = "\033[5m";
    t.reverse = "\033[7m";
    if (s.depth != ColourDepth::mono)
        for (int vga = 0; vga < 16; ++vga) {
            const int c = terminal_colour(vga, s.depth);
            t.foreground[vga] =
                c < 8 ? "\033[3" + std::to_string(c) + "m" : "\033[38;5;" + std::to_string(c) + "m";
            t.background[vga] =
                c < 8 ? "\033[4" + std::to_string(c) + "m" : "\033[48;5;" + std::to_string(c) + "m";
        }
    t.cursor_left = "\b";
    t.cursor_right = "\033[C";
    t.scroll_region = ansi_scroll_region;
    t.scroll_forward = "\n";
    t.scroll_reverse = "\033M";
    t.auto_margins = true;
    t.eat_newline_glitch = s.xenl;
    t.back_colour_erase = s.bce;
    return t;
}

// How a terminal cell must look: its glyph and colours. A blank keeps its
// foreground colour too, since a terminal's cursor can show it.
std::string look_of(char32_t glyph, int fg, int bg, bool bold, bool blink, bool reverse) {
    // Folding reverse into the colours lets two ways of drawing the same thing compare equal: 7 on
    // 0 in reverse reads as 0/7, like 0 on 7 drawn directly.
    if (reverse) std::swap(fg, bg);
    return std::to_string(glyph) + " " + std::to_string(fg) + "/" + std::to_string(bg) + (bold ? "b" : "") +
           (blink ? "k" : "");
}

std::string shown_look(const Terminal::Cell& c) {
    return look_of(c.glyph, c.fg, c.bg, c.bold, c.blink, c.reverse);
}

std::string wanted_look(char32_t glyph, const CellLook& how, ColourDepth depth) {
    // A mono terminal gets no colour sequences, so its cells must still hold the default -1.
    const bool colours = depth != ColourDepth::mono;
    return look_of(glyph, colours ? terminal_colour(how.fg, depth) : -1,
                   colours ? terminal_colour(how.bg, depth) : -1, how.bold, how.blink, how.reverse);
}

// The terminal colour an extended colour must arrive as, in the terminal's numbers:
// an entry of the 256 past the 16 as itself, else its RGB exactly or the nearest entry.
int wanted_extended(ExtendedColour c, ExtendedDepth extended) {
    if (colour_is_256(c) && (c & 0xFF) >= 16) return static_cast<int>(c & 0xFF);
    const uint32_t rgb = extended_rgb(c, 0);
    if (extended == ExtendedDepth::direct) return Terminal::rgb_flag | static_cast<int>(rgb);
    static std::map<uint32_t, int> nearest;  // a lookup walks the palette; pages repeat colours
    const auto known = nearest.find(rgb);
    return known != nearest.end() ? known->second : nearest[rgb] = nearest_xterm256(rgb);
}

void expect_page(const Terminal& term, const Cell* page, int columns, bool bright, int border,
                 ColourDepth depth, const CellColours* colours = nullptr,
                 ExtendedDepth extended = ExtendedDepth::none) {
    const int width = 80 / columns;
    for (int y = 0; y < term.lines; ++y)
        for (int x = 0; x < term.cols; ++x) {
            std::string wanted;
            if (y < 25 && x < 80) {
                const Cell cell = page[y * columns + x / width];
                const CellLook how = terminal_cell_look(cell.attr, bright, depth);
                char32_t glyph = cp437_to_unicode(cell.ch);
                if (width == 2) {
                    const WideGlyphs wide = terminal_wide_cell(cell.ch);
                    glyph = x % 2 ? wide.second : wide.first;
                }
                const CellColours c = colours ? colours[y * columns + x / width] : CellColours{};
                if (extended == ExtendedDepth::none || depth == ColourDepth::mono || c.empty()) {
                    wanted = wanted_look(glyph, how, depth);
                } else {
                    const bool fg = c.fg != colour_none;
                    wanted =
                        look_of(glyph, fg ? wanted_extended(c.fg, extended) : terminal_colour(how.fg, depth),
                                c.bg != colour_none ? wanted_extended(c.bg, extended)
                                                    : terminal_colour(how.bg, depth),
                                how.bold && !fg, how.blink, false);
                }
            } else {
                CellLook how{7, static_cast<uint8_t>(depth == ColourDepth::eight ? border & 7 : border)};
                if (depth == ColourDepth::mono) how.bg = 0;
                wanted = wanted_look(U' ', how, depth);
            }
            if (y == term.lines - 1 && x == term.cols - 1 && !term.xenl) continue;  // never written
            ASSERT_EQ(shown_look(term.cells[y * term.cols + x]), wanted) << "row " << y << " column " << x;
        }
}

class FrameWriterLooks : public ::testing::TestWithParam<TerminalSetup> {};

// Random runs of changes: cells, blanks in other colours, bright backgrounds, widths,
// borders, the cursor anywhere; now and then the terminal forgets what it showed.
TEST_P(FrameWriterLooks, TheTerminalLooksLikeThePageAfterEveryFrame) {
    const TerminalSetup setup = GetParam();
    for (const auto& [lines, cols] : {std::pair{25, 80}, std::pair{27, 83}}) {
        FrameWriter writer(strings_for(setup), setup.depth, setup.extended);
        writer.set_size(lines, cols);
        Terminal term(lines, cols, setup.bce, setup.xenl);
        std::mt19937 random(7);
        std::vector<Cell> page(2000, Cell{' ', 0x07});
        // Cells with extended colours beside them, from a generator of their own.
        std::vector<CellColours> colours(2000);
        std::mt19937 colour_random(11);
        const ExtendedColour palette[] = {colour_none,          colour_none,         colour_256(3),
                                          colour_256(30),       colour_256(244),     colour_rgb(0x008080),
                                          colour_rgb(0xAA5500), colour_rgb(0x123456)};
        int columns = 80, border = 0;
        bool bright = false;
        for (int step = 0; step < 400; ++step) {
            const int kind = random() % 20;
            if (kind == 0) {
                columns = columns == 80 ? 40 : 80;
            } else if (kind == 1) {
                bright = !bright;
            } else if (kind == 2) {
                border = random() % 16;
            } else if (kind == 3) {
                writer.forget();
            } else {
                const int n = kind < 12 ? 1 : static_cast<int>(random() % 60);
                const uint8_t glyphs[] = {' ', ' ', 'A', 0xB0, 0xC4, 0xDB, 0xDD, 0xDE, 0x00, 0xFF, 0x01};
                for (int k = 0; k < n; ++k) {
                    Cell& c = page[random() % (columns * 25)];
                    c.ch = glyphs[random() % sizeof glyphs];
                    c.attr = static_cast<uint8_t>(random() % 4 ? (c.attr & 0xF0) | (random() % 16)
                                                               : random() % 256);
                    CellColours& e = colours[&c - page.data()];
                    e = {palette[colour_random() % 8], palette[colour_random() % 8]};
                }
            }
            std::string out;
            ScreenImage screen = screen_of(page.data(), columns, static_cast<int>(random() % columns),
                                           static_cast<int>(random() % 25));
            screen.colours.assign(colours.begin(), colours.begin() + columns * 25);
            writer.frame(out, screen, bright, border);
            term.run(out);
            SCOPED_TRACE("step " + std::to_string(step));
            expect_page(term, page.data(), columns, bright, border, setup.depth, colours.data(),
                        setup.extended);
            ASSERT_EQ(term.scrolls, 0);
            if (HasFatalFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, FrameWriterLooks,
    ::testing::Values(
        TerminalSetup{"xterm256", ColourDepth::full, true, true, "\033[m"},
        TerminalSetup{"tmux256", ColourDepth::full, false, true, "\033[m\017"},
        TerminalSetup{"linux", ColourDepth::eight, true, true, "\033[m\017"},
        TerminalSetup{"sixteen", ColourDepth::sixteen, false, true, "\033[m"},
        TerminalSetup{"vt100", ColourDepth::mono, false, true, "\033[m\017"},
        TerminalSetup{"no_xenl", ColourDepth::full, true, false, "\033[m"},
        TerminalSetup{"direct", ColourDepth::full, true, true, "\033[m", ExtendedDepth::direct},
        TerminalSetup{"tmux_direct", ColourDepth::full, false, true, "\033[m\017", ExtendedDepth::direct},
        TerminalSetup{"xterm256_extended", ColourDepth::full, false, true, "\033[m", ExtendedDepth::xterm256},
        TerminalSetup{"linux_truecolor", ColourDepth::eight, true, true, "\033[m\017", ExtendedDepth::direct},
        TerminalSetup{"vt100_truecolor", ColourDepth::mono, false, true, "\033[m\017",
                      ExtendedDepth::direct}),
    [](const auto& info) { return std::string(info.param.name); });

// What frames cost: nothing when nothing changed; a plot beside the last plot in the
// same colours its glyph and one step back; a colour change one SGR sequence.
TEST(FrameWriter, AFrameSendsOnlyWhatChanged) {
    const TerminalSetup xterm{"xterm256", ColourDepth::full, true, true, "\033[m"};
    FrameWriter writer(strings_for(xterm), ColourDepth::full);
    std::vector<Cell> page(2000, Cell{' ', 0x07});
    std::string out;
    writer.frame(out, screen_of(page.data(), 80, 10, 5), false, 0);
    out.clear();
    writer.frame(out, screen_of(page.data(), 80, 10, 5), false, 0);
    EXPECT_EQ(out, "");

    // The drawing trail: each key plots the cell the cursor moves to.
    page[5 * 80 + 11] = Cell{0xB0, 0x4B};
    writer.frame(out, screen_of(page.data(), 80, 11, 5), false, 0);
    EXPECT_EQ(out, " \033[38;5;87;48;5;124m\u2591\b") << "the blank between is cheaper than a step";
    for (int x = 12; x < 20; ++x) {
        out.clear();
        page[5 * 80 + x] = Cell{0xB0, 0x4B};
        writer.frame(out, screen_of(page.data(), 80, x, 5), false, 0);
        EXPECT_EQ(out, "\033[C\u2591\b") << x;
    }
    // A cursor move a row down and back to column 0.
    out.clear();
    writer.frame(out, screen_of(page.data(), 80, 0, 6), false, 0);
    EXPECT_EQ(out, "\033[7;1H");
}

// Cells marked as ISO 8859-1 show Latin-1 glyphs (E9h é, not CP437's Θ), the others
// CP437's; a change of the marks alone redraws the cells it touches.
TEST(FrameWriter, Latin1CellsShowLatin1Glyphs) {
    const TerminalSetup xterm{"xterm256", ColourDepth::full, true, true, "\033[m"};
    for (const int columns : {80, 40}) {
        SCOPED_TRACE(columns);
        FrameWriter writer(strings_for(xterm), ColourDepth::full);
        Terminal term(25, 80, true, true);
        std::vector<Cell> page(2000, Cell{0xE9, 0x07});
        page[1] = Cell{0x04, 0x07};  // a control code of Latin-1 keeps its CP437 glyph
        ScreenImage screen = screen_of(page.data(), columns, 0, 0);
        screen.latin1.assign(screen.cells.size(), 0);
        std::fill_n(screen.latin1.begin(), 24 * columns, uint8_t{1});  // all but the last row
        const int step = 80 / columns;
        const auto glyph_at = [&](int col, int row) { return term.cells[row * 80 + col * step].glyph; };
        std::string out;
        writer.frame(out, screen, false, 0);
        term.run(out);
        EXPECT_EQ(glyph_at(0, 0), U'\u00E9');
        EXPECT_EQ(glyph_at(1, 0), U'\u2666');
        EXPECT_EQ(glyph_at(0, 24), U'\u0398');
        if (columns == 40) {
            EXPECT_EQ(term.cells[1].glyph, U' ');
        }

        screen.latin1.clear();
        out.clear();
        writer.frame(out, screen, false, 0);
        term.run(out);
        EXPECT_EQ(glyph_at(0, 0), U'\u0398');
        EXPECT_EQ(glyph_at(5, 23), U'\u0398');
        out.clear();
        writer.frame(out, screen, false, 0);
        EXPECT_EQ(out, "");
    }
}

// A page of the 16 sends the same bytes at every extended depth, with or without an
// all-empty colour plane beside it: a terminal of 24-bit colour costs it nothing.
TEST(FrameWriter, APageOfTheSixteenSendsTheSameBytesAtEveryExtendedDepth) {
    const TerminalSetup xterm{"xterm256", ColourDepth::full, true, true, "\033[m"};
    FrameWriter plain(strings_for(xterm), ColourDepth::full);
    FrameWriter direct(strings_for(xterm), ColourDepth::full, ExtendedDepth::direct);
    FrameWriter nearest(strings_for(xterm), ColourDepth::full, ExtendedDepth::xterm256);
    std::mt19937 random(3);
    std::vector<Cell> page(2000, Cell{' ', 0x07});
    for (int step = 0; step < 200; ++step) {
        for (int k = random() % 40; k >= 0; --k)
            page[random() % 2000] =
                Cell{static_cast<uint8_t>(random() % 256), static_cast<uint8_t>(random())};
        const int columns = step % 50 < 40 ? 80 : 40;
        const bool bright = step % 70 > 50;
        ScreenImage screen = screen_of(page.data(), columns, step % columns, step % 25);
        std::string want, got_direct, got_nearest;
        plain.frame(want, screen, bright, step % 16);
        direct.frame(got_direct, screen, bright, step % 16);
        if (step % 2) screen.colours.assign(screen.cells.size(), CellColours{});
        nearest.frame(got_nearest, screen, bright, step % 16);
        ASSERT_EQ(got_direct, want) << "step " << step;
        ASSERT_EQ(got_nearest, want) << "step " << step;
    }
}

// One extended cell at each depth: exactly, as the nearest of the 256 (an entry past
// the 16 as itself), or as its attribute; foreground and background in one sequence.
TEST(FrameWriter, AnExtendedCellShowsAsTheTerminalsDepthAllows) {
    const TerminalSetup xterm{"xterm256", ColourDepth::full, true, true, "\033[m"};
    const TerminalSetup linux_console{"linux", ColourDepth::eight, true, true, "\033[m\017"};
    const CellColours teal_on_maroon{colour_rgb(0x008080), colour_256(52)};
    const CellColours low_entry{colour_256(1), colour_none};  // xterm's red, the VGA's 04h
    struct Case {
        const char* name;
        TerminalSetup terminal;
        ExtendedDepth extended;
        CellColours colours;
        const char* bytes;  // what the cell's colours cost
    } cases[] = {
        {"direct", xterm, ExtendedDepth::direct, teal_on_maroon, "\033[38;2;0;128;128;48;5;52mA"},
        {"256", xterm, ExtendedDepth::xterm256, teal_on_maroon, "\033[38;5;30;48;5;52mA"},
        {"16", xterm, ExtendedDepth::none, teal_on_maroon, "\033[38;5;203mA"},
        {"direct, low entry", xterm, ExtendedDepth::direct, low_entry, "\033[38;2;170;0;0mA"},
        {"256, low entry", xterm, ExtendedDepth::xterm256, low_entry, "\033[38;5;124mA"},
        // Bright red bold on an 8-colour console; its RGB foreground needs no bold.
        {"8 colours, direct", linux_console, ExtendedDepth::direct, teal_on_maroon,
         "\033[38;2;0;128;128;48;5;52mA"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameWriter writer(strings_for(c.terminal), c.terminal.depth, c.extended);
        std::vector<Cell> page(2000, Cell{' ', 0x00});
        ScreenImage screen = screen_of(page.data(), 80, 0, 0);
        std::string out;
        writer.frame(out, screen, false, 0);
        page[5] = Cell{'A', 0x0C};  // bright red on black, the nearest of the 16
        screen = screen_of(page.data(), 80, 0, 0);
        screen.colours.assign(screen.cells.size(), CellColours{});
        screen.colours[5] = c.colours;
        out.clear();
        writer.frame(out, screen, false, 0);
        const std::string cell = "\033[1;6H" + std::string(c.bytes);
        EXPECT_EQ(out.substr(0, cell.size()), cell);
        // Only the colours changing redraws the cell; the same colours send nothing.
        out.clear();
        writer.frame(out, screen, false, 0);
        EXPECT_EQ(out.find('A'), std::string::npos);
        screen.colours.clear();  // the page has none left
        out.clear();
        writer.frame(out, screen, false, 0);
        EXPECT_EQ(out.find('A') != std::string::npos, c.extended != ExtendedDepth::none);
    }
}

// A page of 24-bit cells costs at most half again what a minimal program sends: a
// cursor address per row and one 38;2;48;2 sequence per change of colour.
TEST(FrameWriter, ATrueColourPageCostsLittleMoreThanItsColourChanges) {
    const TerminalSetup xterm{"xterm256", ColourDepth::full, true, true, "\033[m"};
    FrameWriter writer(strings_for(xterm), ColourDepth::full, ExtendedDepth::direct);
    std::mt19937 random(5);
    std::vector<Cell> page(2000);
    std::vector<CellColours> colours(2000);
    std::string minimal;
    CellColours run{};
    for (int i = 0; i < 2000; ++i) {
        if (i % 80 == 0) frame_ansi_cursor_to(minimal, i / 80, 0);
        if (i == 0 || random() % 4 == 0)
            run = {colour_rgb(static_cast<uint32_t>(random())), colour_rgb(static_cast<uint32_t>(random()))};
        page[i] = Cell{static_cast<uint8_t>(i % 3 ? 0xDB : 0xB1), nearest_attribute(run, 0x07, false)};
        colours[i] = run;
        if (i == 0 || !(colours[i - 1] == run)) {
            const auto part = [](uint32_t c) {
                return std::to_string(c >> 16 & 0xFF) + ";" + std::to_string(c >> 8 & 0xFF) + ";" +
                       std::to_string(c & 0xFF);
            };
            minimal += "\033[38;2;" + part(run.fg) + ";48;2;" + part(run.bg) + "m";
        }
        cp437_append_utf8(minimal, cp437_to_unicode(page[i].ch));
    }
    ScreenImage screen = screen_of(page.data(), 80, 0, 0);
    screen.colours = colours;
    std::string out;
    writer.frame(out, screen, false, 0);
    Terminal term(25, 80, true, true);
    term.run(out);
    expect_page(term, page.data(), 80, false, 0, ColourDepth::full, colours.data(), ExtendedDepth::direct);
    EXPECT_LE(out.size(), minimal.size() * 3 / 2) << minimal.size();
}

// What a terminal says of itself gives the depth its extended cells are shown at.
TEST(FrameWriter, ATerminalsExtendedDepthComesFromWhatItSays) {
    struct Case {
        ColourDepth depth;
        const char* colorterm;
        bool rgb_flag;
        int colours;
        ExtendedDepth want;
    } cases[] = {
        {ColourDepth::full, "truecolor", false, 256, ExtendedDepth::direct},
        {ColourDepth::sixteen, "24bit", false, 16, ExtendedDepth::direct},
        {ColourDepth::full, nullptr, true, 256, ExtendedDepth::direct},  // RGB or Tc
        {ColourDepth::full, nullptr, false, 256, ExtendedDepth::xterm256},
        {ColourDepth::full, "yes", false, 256, ExtendedDepth::xterm256},
        {ColourDepth::sixteen, nullptr, false, 88, ExtendedDepth::none},
        {ColourDepth::eight, "", false, 8, ExtendedDepth::none},
        {ColourDepth::mono, "truecolor", true, 256, ExtendedDepth::none},  // no colours to set at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(frame_extended_depth(c.depth, c.colorterm, c.rgb_flag, c.colours), c.want)
            << (c.colorterm ? c.colorterm : "(unset)") << " " << c.rgb_flag << " " << c.colours;
}

}  // namespace

namespace {

// `rows` rows of a tall canvas of varied cells from row `first`, the last of them a
// status line where `status`, which names the first row as the editor's does.
ScreenImage view_of(const std::vector<Cell>& canvas, int first, int rows, bool status) {
    ScreenImage screen;
    screen.columns = 80;
    screen.rows = rows;
    screen.cell_width = 1;
    const int view_rows = status ? rows - 1 : rows;
    screen.cells.assign(canvas.begin() + first * 80, canvas.begin() + (first + view_rows) * 80);
    if (status) {
        screen.cells.insert(screen.cells.end(), 80, Cell{' ', 0x70});
        screen.cells[static_cast<size_t>(rows - 1) * 80 + 2] =
            Cell{static_cast<uint8_t>('0' + first % 10), 0x70};
    }
    screen.cursor_col = 3;
    screen.cursor_row = 2;
    return screen;
}

void expect_screen(const Terminal& term, const ScreenImage& screen) {
    for (int y = 0; y < screen.rows; ++y)
        for (int x = 0; x < 80; ++x) {
            const Cell cell = screen.cells[static_cast<size_t>(y) * 80 + x];
            const std::string wanted =
                wanted_look(cp437_to_unicode(cell.ch),
                            terminal_cell_look(cell.attr, false, ColourDepth::full), ColourDepth::full);
            ASSERT_EQ(shown_look(term.cells[static_cast<size_t>(y) * 80 + x]), wanted)
                << "row " << y << " column " << x;
        }
}

}  // namespace

// A view moved by a row scrolls the terminal (within a region above a status line)
// and draws only the row that came in: at most twice the bytes of that row drawn
// alone. A terminal without a region draws the rows instead, and looks the same.
TEST(FrameWriter, AViewMovedByARowScrollsTheTerminal) {
    struct Case {
        const char* name;
        int lines;
        bool status, forward, region;
    };
    const Case cases[] = {
        {"whole screen, forward", 25, false, true, true},
        {"whole screen, back", 25, false, false, true},
        {"above a status line, forward", 40, true, true, true},
        {"above a status line, back", 40, true, false, true},
        {"no region: drawn, not scrolled", 40, true, true, false},
    };
    std::mt19937 random(3);
    std::vector<Cell> canvas(80 * 100);
    for (Cell& c : canvas)
        c = Cell{static_cast<uint8_t>(random() % 2 ? 0xB0 + random() % 3 : 'a' + random() % 26),
                 static_cast<uint8_t>(random() % 128)};
    // A frame down the left of every row: the row that comes in has cells that the
    // row scrolled away had, and a scroll blanks them.
    for (size_t at = 0; at < canvas.size(); at += 80) canvas[at] = Cell{0xBA, 0x1F};
    const TerminalSetup xterm{"xterm256", ColourDepth::full, true, true, "\033[m"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TerminalStrings strings = strings_for(xterm);
        if (!c.region) strings.scroll_region = nullptr;
        FrameWriter writer(strings, ColourDepth::full);
        writer.set_size(c.lines, 80);
        Terminal term(c.lines, 80, true, true);
        const ScreenImage before = view_of(canvas, 10, c.lines, c.status);
        const ScreenImage after = view_of(canvas, c.forward ? 11 : 9, c.lines, c.status);
        std::string out;
        writer.frame(out, before, false, 0);
        term.run(out);
        out.clear();
        writer.frame(out, after, false, 0);
        term.run(out);
        expect_screen(term, after);
        EXPECT_EQ(term.scrolls, c.region || !c.status ? 1 : 0);
        if (term.scrolls == 0) continue;

        // The row that came in, drawn alone over the screen as it was.
        const int entering = c.forward ? c.lines - (c.status ? 2 : 1) : 0;
        ScreenImage one_row = before;
        std::copy_n(after.cells.begin() + entering * 80, 80, one_row.cells.begin() + entering * 80);
        FrameWriter alone(strings, ColourDepth::full);
        alone.set_size(c.lines, 80);
        std::string row_bytes;
        alone.frame(row_bytes, before, false, 0);
        row_bytes.clear();
        alone.frame(row_bytes, one_row, false, 0);
        EXPECT_LE(out.size(), 2 * row_bytes.size());
    }
}
