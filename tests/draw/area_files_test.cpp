#include "draw/area_files.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "../files/file_test_support.hpp"
#include "app/main_loop.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"

namespace {

class AreaFilesTest : public FileTest {
protected:
    static void put(int x, int y, const char* text, uint8_t attr) {
        for (int i = 0; text[i]; ++i) fixture_cell(x + i, y) = Cell{static_cast<uint8_t>(text[i]), attr};
    }
    // Built from numbers so that zero bytes stay in the string; a literal passed as const char*
    // would end at the first one.
    static std::string bytes(std::initializer_list<int> values) {
        std::string s;
        for (int v : values) s += static_cast<char>(v);
        return s;
    }
    // The form is not an argument of write_area_file; it has to be in area_operation before the
    // call.
    static void write_area(char format, int x1, int y1, int x2, int y2) {
        area_operation.area_format = static_cast<uint16_t>(format);
        write_area_file(static_cast<int16_t>(x1), static_cast<int16_t>(y1), static_cast<int16_t>(x2),
                        static_cast<int16_t>(y2));
    }
    static std::vector<Cell> page_copy() { return {editor.page_cells, editor.page_cells + 2000}; }
    static bool same_page(const std::vector<Cell>& a) {
        return std::memcmp(a.data(), editor.page_cells, 4000) == 0;
    }
};

constexpr const char* grey = "\x1b[0;37;40m";              // 07h
// 1Eh is background 1 and foreground 14. The PC's blue 1 is the terminal's 4, giving 44; 14 is 8
// (bright, giving 1) plus the PC's 6, the terminal's 3, giving 33.
constexpr const char* yellow_on_blue = "\x1b[0;1;33;44m";  // 1Eh

TEST_F(AreaFilesTest, StandardFormOfA3By2RectangleIs15Bytes) {
    put(4, 6, "abc", 0x1E);
    put(4, 7, "def", 0x70);
    const auto before = page_copy();
    write_area('1', 4, 6, 6, 7);
    // 3 header bytes + 6 cells * 2 = 15. The header holds mode 0 for characters with colours, then
    // 3 - 1 and 2 - 1.
    EXPECT_EQ(read_file("MORVEX.BIT"),
              bytes({0, 2, 1, 'a', 0x1E, 'b', 0x1E, 'c', 0x1E, 'd', 0x70, 'e', 0x70, 'f', 0x70}));
    EXPECT_TRUE(same_page(before));
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(AreaFilesTest, ContentModesWriteAndReadOnlyTheirHalf) {
    put(0, 0, "\xC4\xB3", 0x1E);
    editor.paint_flag = PaintFlag::colours;
    write_area('1', 0, 0, 1, 0);
    EXPECT_EQ(read_file("MORVEX.BIT"), bytes({'C', 1, 0, 0x1E, 0x1E}));
    editor.paint_flag = PaintFlag::symbols;
    write_area('1', 0, 0, 1, 0);
    EXPECT_EQ(read_file("MORVEX.BIT"), bytes({'S', 1, 0, 0xC4, 0xB3}));

    // Reading: 'C' and 'c' change attributes only (characters and line codes stay),
    // 'S' and 's' characters only, with their line codes; other modes nothing.
    struct Case {
        int mode;
        uint8_t ch, attr, code;
    } cases[] = {{'C', 'x', 0x4F, 0},  {'c', 'x', 0x4F, 0}, {'S', 0xC4, 0x07, 4},
                 {'s', 0xC4, 0x07, 4}, {0, 0xC4, 0x4F, 4},  {'X', 'x', 0x07, 0}};
    for (auto c : cases) {
        // Cell and code start afresh in each round, since a mode that leaves one of them alone
        // would otherwise show the last round's value.
        fixture_cell(10, 10) = Cell{'x', 0x07};
        line_draw_map[810] = 0;
        write_file("MORVEX.BIT", c.mode == 0                      ? bytes({0, 0, 0, 0xC4, 0x4F})
                                 : c.mode == 'C' || c.mode == 'c' ? bytes({c.mode, 0, 0, 0x4F})
                                                                  : bytes({c.mode, 0, 0, 0xC4}));
        read_area_file(10, 10);
        EXPECT_EQ(page_cell(10, 10).ch, c.ch) << char(c.mode);
        EXPECT_EQ(page_cell(10, 10).attr, c.attr) << char(c.mode);
        EXPECT_EQ(line_draw_map[810], c.code) << char(c.mode);
    }
}

TEST_F(AreaFilesTest, CursorLeftOfTheFirstCornerGivesANegativeWidthAndReadsAsNothing) {
    write_area('1', 6, 3, 4, 3);
    // 4 - 6 = -2 is stored as FEh, and the area has no cells, so the header is the whole file.
    // Read back as a width, it must place nothing.
    EXPECT_EQ(read_file("MORVEX.BIT"), bytes({0, 0xFE, 0}));
    const auto before = page_copy();
    read_area_file(0, 0);
    EXPECT_TRUE(same_page(before));
}

TEST_F(AreaFilesTest, ReadingWrapsRowsDropsCellsOffThePageAndFillsAShortFileWith255) {
    // 3 x 1 area at column 79 continues at the start of the next row.
    write_file("MORVEX.BIT", bytes({'S', 2, 0, 'a', 'b', 'c'}));
    read_area_file(79, 3);
    // One cell fits at column 79; b and c go on to columns 0 and 1 of row 4.
    EXPECT_EQ(page_cell(79, 3).ch, 'a');
    EXPECT_EQ(page_rows_text(4, 4, 0, 1), std::vector<std::string>{"bc"});

    // Rows past the bottom of the page are dropped; the cells after the page stay.
    uint8_t* after_page = display_memory.bytes() + 4000;
    std::memset(after_page, 0x5A, 96);
    write_file("MORVEX.BIT",
               bytes({0, 1, 3, '1', 1, '2', 2, '3', 3, '4', 4, '5', 5, '6', 6, '7', 7, '8', 8}));
    // The area is 2 wide and 4 high: rows 23 and 24 take 1 to 4, while 5 to 8 would fall on rows
    // 25 and 26.
    read_area_file(78, 23);
    EXPECT_EQ(page_rows_text(23, 24, 78, 79), (std::vector<std::string>{"12", "34"}));
    for (int i = 0; i < 96; ++i) ASSERT_EQ(after_page[i], 0x5A) << i;

    // A rectangle that starts above the page writes only its rows on the page.
    read_area_data(reinterpret_cast<const uint8_t*>("S\x00\x01pq"), 5, 0, -1);
    EXPECT_EQ(page_cell(0, 0).ch, 'q');

    // Missing bytes read as 255.
    write_file("MORVEX.BIT", bytes({0, 1, 0, 'z'}));
    read_area_file(20, 20);
    EXPECT_EQ(page_cell(20, 20).ch, 'z');
    EXPECT_EQ(page_cell(20, 20).attr, 0xFF);
    EXPECT_EQ(page_cell(21, 20).ch, 0xFF);
    EXPECT_EQ(page_cell(21, 20).attr, 0xFF);
}

TEST_F(AreaFilesTest, PlotPositionsBecomeCellsInHalfBlockModes) {
    put(3, 4, "ab", 0x07);
    editor.half_block_mode = 2;
    write_area('1', 6, 4, 9, 4);  // plot columns 6..9 are cells 3..4
    EXPECT_EQ(read_file("MORVEX.BIT"), bytes({0, 1, 0, 'a', 7, 'b', 7}));
    // The file counts cells, not plot positions, so what was written in mode 2 can be read in mode
    // 1.
    editor.half_block_mode = 1;
    read_area_file(10, 21);  // plot row 21 is cell row 10
    EXPECT_EQ(page_rows_text(10, 10, 10, 11), std::vector<std::string>{"ab"});
}

TEST_F(AreaFilesTest, TextFormsEndRowsAndChangeColoursOnlyWhereNeeded) {
    put(1, 0, "AB", 0x07);
    put(3, 0, "C", 0x1E);
    put(1, 1, "\aE\x1b", 0x1E);
    // A and B share 07h and need one sequence, and C brings the second. The next row is in C's
    // colour, so in form '2' it adds none.
    const std::string rows = std::string(grey) + "AB" + yellow_on_blue + "C";
    write_area('2', 1, 0, 3, 1);
    EXPECT_EQ(read_file("MORVEX.BIT"), rows + "\n" + " E \n");
    write_area('3', 1, 0, 3, 1);
    EXPECT_EQ(read_file("MORVEX.BIT"), rows + "\x1b[40m\n" + " E \x1b[40m\n");

    // A full-width row ends by the terminal's wrap: no newline. One colour, one sequence.
    for (int x = 0; x < 80; ++x) fixture_cell(x, 5) = Cell{'=', 0x07};
    write_area('2', 0, 5, 79, 5);
    EXPECT_EQ(read_file("MORVEX.BIT"), grey + std::string(80, '='));
    write_area('3', 0, 5, 79, 5);
    EXPECT_EQ(read_file("MORVEX.BIT"), grey + std::string(80, '=') + "\x1b[40m");
}

TEST_F(AreaFilesTest, OnlyTheTerminalsControlCodesBecomeSpacesAndOnlyInTheTextForms) {
    // The seven codes a terminal acts on, among neighbours that pass unchanged.
    const std::string row = bytes({7, 8, 9, 10, 13, 26, 27, 0, 6, 11, 12, 14, 25, 28, 255});
    const std::string shown = bytes({32, 32, 32, 32, 32, 32, 32, 0, 6, 11, 12, 14, 25, 28, 255});
    const int last = static_cast<int>(row.size()) - 1;
    for (int x = 0; x <= last; ++x) fixture_cell(x, 3) = Cell{static_cast<uint8_t>(row[x]), 0x07};
    write_area('2', 0, 3, last, 3);
    EXPECT_EQ(read_file("MORVEX.BIT"), grey + shown + "\n");
    editor.paint_flag = PaintFlag::symbols;
    write_area('1', 0, 3, last, 3);
    EXPECT_EQ(read_file("MORVEX.BIT"), bytes({'S', last, 0}) + row);
}

// Renders a file with an independent terminal interpreter and returns each cell of
// the top-left w x h corner as "code attribute" in hex, rows separated by '|'.
// The interpreter has no blink, so bit 7 never shows.
std::string render_with_pyte(const std::string& file, int w, int h) {
    // The names are listed in ANSI order, where red is 1 and blue is 4; pc swaps bits 0 and 2 to
    // get the PC's number, so brown 3 becomes 6 and blue 4 becomes 1. Decoding as latin-1 turns
    // each byte into one character with the same number.
    const char* script = R"PY(
import sys, pyte
w, h = int(sys.argv[2]), int(sys.argv[3])
screen = pyte.Screen(80, 25)
screen.set_mode(pyte.modes.LNM)  # a terminal's newline returns the carriage too
pyte.Stream(screen).feed(open(sys.argv[1], 'rb').read().decode('latin-1'))
names = ['black', 'red', 'green', 'brown', 'blue', 'magenta', 'cyan', 'white']
def pc(name):  # ANSI colour order back to the PC's
    n = names.index(name)
    return (n & 2) | ((n & 1) << 2) | ((n & 4) >> 2)
rows = []
for y in range(h):
    cells = []
    for x in range(w):
        c = screen.buffer[y][x]
        attr = pc(c.fg) | (8 if c.bold else 0) | (pc(c.bg) << 4)
        cells.append('%02x %02x' % (ord(c.data), attr))
    rows.append(','.join(cells))
print('|'.join(rows))
)PY";
    FILE* f = std::fopen("render.py", "w");
    std::fputs(script, f);
    std::fclose(f);
    // Standard error joins the output, so a failing script shows up in the comparison with its own
    // message.
    std::string command =
        "/usr/bin/python3 render.py " + file + " " + std::to_string(w) + " " + std::to_string(h) + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    while (p && std::fgets(buffer, sizeof buffer, p)) out += buffer;
    if (p) pclose(p);
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

TEST_F(AreaFilesTest, AnsiFormShowsTheSameCellsInATerminal) {
    if (std::system("/usr/bin/python3 -c 'import pyte' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "python3-pyte missing";
    // Bright, blinking and plain colours, control characters shown as spaces.
    put(10, 2, "Hi \x07", 0x1E);
    put(14, 2, "!", 0x8C);
    put(10, 3, "ok", 0x70);
    put(12, 3, "\x1b", 0x07);
    put(13, 3, "zz", 0x25);
    write_area('3', 10, 2, 14, 3);
    std::string want;
    for (int y = 2; y <= 3; ++y) {
        if (y > 2) want += '|';
        for (int x = 10; x <= 14; ++x) {
            Cell c = page_cell(x, y);
            const uint8_t ch = (c.ch == 7 || c.ch == 27) ? ' ' : c.ch;
            char cell[8];
            // Bit 7 is masked off to match what the interpreter can show: 8Ch is expected as 0Ch.
            std::snprintf(cell, sizeof cell, "%02x %02x", ch, c.attr & 0x7F);
            want += (x > 10 ? "," : "") + std::string(cell);
        }
    }
    EXPECT_EQ(render_with_pyte("MORVEX.BIT", 5, 2), want);
    // Blinking is checked in the file's text instead: 8Ch gives 5 for blink, 1;31 for bright red
    // and 40 for black.
    EXPECT_NE(read_file("MORVEX.BIT").find("\x1b[0;5;1;31;40m!"), std::string::npos);
}

// The progress line of the " Saving area " window (screen row 13) at the moment
// the close of the file fails.
std::string progress_at_close;
// Installed as a plain function, so it hands its result over in a global. Abort makes the
// operation give up and show its error.
DeviceAnswer snapshot_progress(int, bool, const char*) {
    progress_at_close.clear();
    for (int x = 20; x < 34; ++x)
        progress_at_close += static_cast<char>(window_stack.window_page[13 * 80 + x].ch);
    return DeviceAnswer::abort;
}

TEST_F(AreaFilesTest, FailuresShowTheErrorBoxAndRestoreThePage) {
    put(0, 0, "keep", 0x07);
    const auto before = page_copy();

    // A file that cannot be created.
    editor.aux_file_name = "no/such/dir/A.BIT";
    console->keys("x");
    write_area('1', 0, 0, 3, 0);
    EXPECT_NE(console->last_frame().row_text(12).find("No such file or directory"), std::string::npos);
    EXPECT_TRUE(same_page(before));
    EXPECT_EQ(window_stack.top, -1);

    // A failure at the close: the progress had reached 100, the old file stays.
    editor.aux_file_name = "MORVEX.BIT";
    write_file("MORVEX.BIT", "old");
    file_set_device_error_handler(snapshot_progress);
    struct Case {
        int x1, x2;
        const char* progress;
    } cases[] = {{0, 3, "  Saved: 100% "}, {3, 0, "  Saved:      "}};  // an empty area shows none
    for (auto c : cases) {
        // The fault hits the close, after the cells are written. The old file must survive, so new
        // text may take its place only once the close has succeeded.
        file_inject_fault(FileOp::close, ENOSPC);
        console->keys("x");
        write_area('1', c.x1, 0, c.x2, 0);
        EXPECT_EQ(progress_at_close, c.progress);
        EXPECT_NE(console->last_frame().row_text(12).find(std::strerror(ENOSPC)), std::string::npos);
        EXPECT_EQ(read_file("MORVEX.BIT"), "old");
        EXPECT_TRUE(same_page(before));
    }

    // Reading a missing file, a FIFO, or a file whose read fails (answered with
    // Abort) shows the error and changes nothing.
    write_file("GOOD.BIT", bytes({0, 3, 0, 'A', 0x1E, 'B', 0x1E, 'C', 0x1E, 'D', 0x1E}));
    ASSERT_EQ(mkfifo("FIFO.BIT", 0644), 0);
    const struct {
        const char* name;
        int read_fault;
        const char* message;
    } reads[] = {{"MISSING.BIT", 0, "No such file or directory"},
                 {"FIFO.BIT", 0, "Not a regular file"},
                 {"GOOD.BIT", EIO, "Input/output error"}};
    for (const auto& r : reads) {
        editor.aux_file_name = r.name;
        // GOOD.BIT has 11 bytes; failing at byte 5 means the header and one cell could be read,
        // and still none of it may reach the page.
        if (r.read_fault) file_inject_fault(FileOp::read, r.read_fault, 5);
        console->keys("x");
        read_area_file(0, 0);
        EXPECT_NE(console->last_frame().row_text(12).find(r.message), std::string::npos) << r.name;
        EXPECT_TRUE(same_page(before)) << r.name;
    }
}

TEST_F(AreaFilesTest, WriteThenReadThroughTheEditorKeys) {
    editor.cursor_x = 40;
    editor.cursor_y = 12;
    put(40, 12, "ABC", 0x1E);
    // After W, Enter and the form 1, the two b keys set the corners: (40,12) and, two right and
    // one down, (42,13).
    console->keys("b W Enter 1 b Right*2 Down b");
    run_editor();
    EXPECT_EQ(read_file("MORVEX.BIT"),
              bytes({0, 2, 1, 'A', 0x1E, 'B', 0x1E, 'C', 0x1E, ' ', 7, ' ', 7, ' ', 7}));

    // The cursor is still at (42,13), so 5 left and 3 down give (37,16), the top left corner of
    // the copy.
    console->keys("b R Enter Left*5 Down*3 b");
    run_editor();
    EXPECT_EQ(page_rows_text(16, 17, 37, 39, true), (std::vector<std::string>{"ABC", "..."}));
    EXPECT_EQ(page_cell(38, 16).attr, 0x1E);
}

}  // namespace

namespace {

// On a canvas an area can be wider than the standard form's byte holds: it is refused
// with why, and nothing is written; the text forms take it.
TEST_F(AreaFilesTest, AStandardAreaPastItsSizeIsRefused) {
    document_set_page_size(0, 300, 40);
    console->keys("Space");
    run([] { write_area('1', 0, 0, 200, 3); });
    EXPECT_TRUE(some_frame_shows(*console, "A standard area file holds at most"));
    EXPECT_FALSE(std::filesystem::exists(editor.aux_file_name.c_str()));
    run([] { write_area('2', 0, 0, 200, 3); });
    EXPECT_TRUE(std::filesystem::exists(editor.aux_file_name.c_str()));
}

}  // namespace
