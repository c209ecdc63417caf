/*
 * Checks how screen files are loaded into a page, in each layout and with the layout guessed from
 * the contents. A test saves a drawn page or writes raw bytes, covers the page with filler, loads
 * the file and compares cells, line codes, header and format with what it expects. Name and format
 * travel through the current page's record, where a load also leaves the format it decided on. The
 * access code is shared by the pages, so tests set it before each load whose effect on it they
 * check. Refused and failed loads are checked for what they must leave alone as well as for their
 * message.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/main_loop.hpp"
#include "file_test_support.hpp"
#include "files/codec.hpp"
#include "files/screen_files.hpp"
#include "platform/file_layer.hpp"

namespace {

// Each character and attribute pair gets its own integer, so cells and whole pages compare with ==
// and a failure prints readable numbers.
int as_int(Cell cell) { return cell.ch + 256 * cell.attr; }

class ScreenLoadTest : public FileTest {
protected:
    // The editor's page number and the document's selected page are set together, so that saving,
    // loading and the cell helpers work on the same page.
    static void use_page(int page) {
        editor.current_page = static_cast<uint8_t>(page);
        document_select_page(page);
    }
    void save_as(const char* name, FileFormat format) {
        current_page_record().file_name = name;
        current_page_record().file_format = format;
        run([] { save_page(); });
    }
    // The format is input and output: format_guess asks the load to decide, and the record then
    // holds the decision. Callers read it back afterwards.
    void load_as(const char* name, FileFormat format) {
        current_page_record().file_name = name;
        current_page_record().file_format = format;
        run([] { load_page(); });
    }
    // The page's cells, each as character + 256 * attribute, so that pages compare.
    static std::vector<int> page_copy() {
        std::vector<int> cells;
        // The page has 25 rows of the current width, so the copy holds 2000 cells at 80 columns
        // and 1000 at 40. Copies compare only when taken at the same width.
        for (int i = 0; i < editor.screen_width * 25; ++i) cells.push_back(as_int(page_cell(i)));
        return cells;
    }
    // Tests use this to overwrite a page before a load, so that any cell the load misses still
    // shows the filler.
    static void fill_page(Cell cell) {
        for (int i = 0; i < editor.screen_width * 25; ++i) fixture_cell(i) = cell;
    }
    // The table covers the 40 line drawing glyphs from 0xB3 to 0xDA; a character outside that
    // range has code 0.
    static uint8_t line_code_of(uint8_t glyph) {
        return glyph >= 0xB3 && glyph <= 0xDA ? line_code_for_glyph[glyph - 0xB3] : 0;
    }
};

// These are the codes that the Character and ANSI layouts do not keep: they come back as blanks.
bool is_control(uint8_t ch) {
    return ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13 || ch == 26 || ch == 27;
}

TEST_F(ScreenLoadTest, RoundTripInEveryLayoutAtBothWidths) {
    for (int width : {80, 40}) {
        for (FileFormat format :
             {format_normal, format_compressed, format_character, format_ansi, format_guess}) {
            SCOPED_TRACE(std::to_string(width) + " columns, " + format_name(format));
            // Changing the width clears the shown page, so the picture is drawn after it.
            use_width(width);
            draw_test_page();
            std::vector<Cell> drawn;
            for (int i = 0; i < width * 25; ++i) drawn.push_back(page_cell(i));
            save_as("ROUND.TRP", format);
            fill_page(Cell{'Q', 0x11});
            // The colour changes between save and load to show that a Character file takes its
            // attributes from the colour set at load time.
            editor.colour = 0x2C;
            // The lower case name has to find the file saved in upper case.
            load_as("round.trp", format);

            const int cells = width * 25;
            std::vector<Cell> expected = drawn;
            // Normal and Compressed keep every cell. The two text layouts lose the control codes,
            // so cell 0 of the test page, character 7, comes back blank; Character loses the
            // attributes too.
            if (format == format_character || format == format_ansi) {
                for (int i = 0; i < cells; ++i) {
                    if (is_control(expected[i].ch)) expected[i].ch = ' ';
                    if (format == format_character) expected[i].attr = 0x2C;
                }
                // Text layouts leave out the last cell, and the load fills it with a blank.
                expected[cells - 1] =
                    Cell{' ', static_cast<uint8_t>(format == format_character ? 0x2C : 0x07)};
            }
            std::vector<int> expected_ints;
            for (Cell cell : expected) expected_ints.push_back(as_int(cell));
            EXPECT_EQ(page_copy(), expected_ints);
            // Line codes are not taken from the old page but must match the loaded glyphs. The
            // assertion stops at the first difference, which avoids thousands of messages.
            for (int i = 0; i < cells; ++i) ASSERT_EQ(line_draw_map[i], line_code_of(page_cell(i).ch)) << i;
            // A page saved under Guess is written as Normal, and its length identifies it as
            // Normal again on loading.
            EXPECT_EQ(page_record(0).file_format, format == format_guess ? format_normal : format);
            EXPECT_EQ(window_stack.top, -1);
            EXPECT_FALSE(some_frame_shows(*console, "MORVEX error:"));
        }
    }
}

TEST_F(ScreenLoadTest, GuessDecidesFromLengthAndFirstBytes) {
    use_width(80);
    draw_test_page();
    save_as("VALID.CMP", format_compressed);
    // The compressed samples have to be made at the width at which they will be loaded, hence one
    // for each.
    use_width(40);
    draw_test_page();
    save_as("NARROW.CMP", format_compressed);
    const std::string compressed_80 = read_file("VALID.CMP"), compressed_40 = read_file("NARROW.CMP");
    // The length is tried first: at 80 columns 4000 bytes are Normal, two for each cell, and 1999
    // are Character, one for each cell but the last. At 40 columns the lengths are 2000 and 999.
    // Only then do the first bytes count, so 4000 bytes that begin like ANSI are still Normal.
    const struct {
        int width;
        std::string bytes;
        FileFormat decided;
    } cases[] = {
        {80, std::string(4000, 'A'), format_normal},
        {80, std::string(1999, 'A'), format_character},
        {80, "\x1b[0;31mX", format_ansi},
        {80, "\x1b[0;" + std::string(3996, 'A'), format_normal},  // the length decides first
        {80, compressed_80, format_compressed},
        {40, std::string(2000, 'A'), format_normal},
        {40, std::string(999, 'A'), format_character},
        {40, compressed_40, format_compressed},
        // Neither Normal nor Character at 40, not a valid compressed file, and no art
        // either (binary bytes; printable ones would be read as ANSI art).
        {40, std::string(4000, '\x01'), format_guess},
        {40, std::string(1999, '\x01'), format_guess},
        {80, "\x01\x02", format_guess},  // too short for anything but Compressed, and refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " columns, " + std::to_string(c.bytes.size()) + " bytes");
        use_width(c.width);
        fill_page(Cell{'Q', 0x11});
        write_file("GUESS.ME", c.bytes);
        console->frames.clear();
        // Space dismisses the message box that a refused file brings up.
        console->keys("Space");
        load_as("GUESS.ME", format_guess);
        EXPECT_EQ(page_record(0).file_format, c.decided);
        // A refused file leaves the record on Guess and the page untouched. None of the accepted
        // samples has Q in its first cell, so that letter can only be the filler.
        const bool refused = c.decided == format_guess;
        EXPECT_EQ(some_frame_shows(*console, "Not a valid compressed screen file"), refused);
        EXPECT_EQ(page_cell(0).ch == 'Q', refused);
    }
}

TEST_F(ScreenLoadTest, ShortAndBrokenFiles) {
    editor.colour = 0x1E;
    // What a short file lacks is filled with byte 255: in Normal both character and attribute, in
    // the others the character alone, with the editor's colour or the last ANSI attribute. ANSI
    // colour numbers are reordered for the display: 5;1;33;44 gives 0x80 + 0x08 + 0x06 + 0x10 =
    // 0x9E. Parameters it doesn't know are skipped, and a sequence cut off by the end keeps what
    // was complete, so 0;1;3 leaves 8.
    const struct {
        const char* what;
        FileFormat format;
        std::string bytes;
        std::vector<Cell> first_cells;
        // The last cell that a Character or ANSI file can supply, which shows how far the filling
        // reaches.
        Cell cell_1998;
    } cases[] = {
        {"short Normal", format_normal, "AB", {{'A', 'B'}, {255, 255}}, {255, 255}},
        {"short Character", format_character, "xy", {{'x', 0x1E}, {'y', 0x1E}, {255, 0x1E}}, {255, 0x1E}},
        {"ANSI colours",
         format_ansi,
         "\x1b[0;5;1;33;44mK\x1b[0;32mL",
         {{'K', 0x9E}, {'L', 0x02}, {255, 0x02}},
         {255, 0x02}},
        {"ANSI ends inside a sequence",
         format_ansi,
         "\x1b[0;31mAB\x1b[0;1;3",
         {{'A', 4}, {'B', 4}, {255, 8}},
         {255, 8}},
        {"ANSI ends after ESC", format_ansi, "Z\x1b", {{'Z', 0}, {255, 0}}, {255, 0}},
        {"digits outside 0-7",
         format_ansi,
         "\x1b[0;31;49mA\x1b[0;38;42mB",
         {{'A', 4}, {'B', 0x20}},
         {255, 0x20}},
        {"the byte after m is a character",
         format_ansi,
         "\x1b[0;31m\x1b"
         "C",
         {{27, 4}, {'C', 4}},
         {255, 4}},
        {"unknown parameters", format_ansi, "\x1b[0;7;31mA", {{'A', 4}}, {255, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fill_page(Cell{'Q', 0x11});
        write_file("BROKEN", c.bytes);
        load_as("BROKEN", c.format);
        for (size_t i = 0; i < c.first_cells.size(); ++i)
            EXPECT_EQ(as_int(page_cell(i)), as_int(c.first_cells[i])) << i;
        EXPECT_EQ(as_int(page_cell(1998)), as_int(c.cell_1998));
        // In the text layouts cell 1999 is set apart from the filling, to a blank, even when the
        // file ends early.
        if (c.format != format_normal) {
            EXPECT_EQ(as_int(page_cell(1999)),
                      as_int(Cell{' ', static_cast<uint8_t>(c.format == format_ansi ? 0x07 : 0x1E)}));
        }
        EXPECT_EQ(page_record(0).file_format, c.format);
    }
}

TEST_F(ScreenLoadTest, AccessCodeQuestion) {
    // The question is printed in the top window, so one must be open before the function is
    // called.
    open_window(20, 11, 40, 3, 0x20, 1, nullptr);
    // Byte 13 ends a code shorter than 16 characters, so the x behind it must play no part. A code
    // of full length has no end mark.
    const uint8_t short_code[16] = {'a', 'b', 'c', 13, 'x'};
    const uint8_t full_code[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                   '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    // The sixteenth character ends the entry by itself, which leaves a following Enter in the
    // queue. Right counts as two characters, so with the 14 after it the entry is full as well.
    const struct {
        const uint8_t* code;
        const char* keys;
        int result;
        const char* left_over;
    } cases[] = {
        {short_code, "abc Enter", 1, ""},
        {short_code, "abcd Enter", 0, ""},
        {short_code, "ab Enter", 0, ""},
        {short_code, "abC Enter", 0, ""},
        {full_code, "0123456789abcdef Enter", 1, "Enter"},
        {full_code, "Right 23456789abcdef Enter", 0, "Enter"},  // an extended key is two characters
        {full_code, "0123456789abcdeF", 0, ""},
    };
    for (const auto& c : cases) {
        console->queue.clear();
        console->keys(c.keys);
        // The value stays -1 if the script runs out before the function returns, which neither
        // expected result would match.
        int result = -1;
        run([&] { result = check_access_code(c.code); });
        EXPECT_EQ(result, c.result) << c.keys;
        // A second console turns the key name into queue entries, so the leftovers are compared by
        // count without knowing how keys are stored.
        ScriptedConsole rest;
        rest.keys(c.left_over);
        EXPECT_EQ(console->queue.size(), rest.queue.size()) << c.keys;
    }
    console->queue.clear();
    // An empty window puts the echo at the start of the row. Three stars and a blank show that
    // Enter itself leaves no mark.
    clear_window();
    console->keys("abc Enter");
    run([&] { check_access_code(short_code); });
    EXPECT_EQ(top_window_row(0).substr(0, 4), "*** ");
}

TEST_F(ScreenLoadTest, ProtectedFileAsksForItsCode) {
    draw_test_page();
    const std::vector<int> drawn = page_copy();
    page_record(0).header.length = 6;
    std::memcpy(page_record(0).header.bytes.data(), "SECRET", 6);
    page_record(0).header.security = 1;
    std::memcpy(access_code, "k3y\r", 4);
    // The file carries the page, its header and the code. All of them are changed below, so each
    // value seen later tells whether it came from the file.
    save_as("LOCKED.CMP", format_compressed);

    // The page as the user has it before the load.
    fill_page(Cell{'Q', 0x11});
    const std::vector<int> before = page_copy();
    page_record(0).header.length = 2;
    std::memcpy(page_record(0).header.bytes.data(), "hi", 2);
    page_record(0).header.security = 0;
    std::memset(access_code, 0, 16);
    std::memcpy(access_code, "old\r", 4);

    // Only the case of the last letter is wrong. Space then dismisses the refusal.
    console->keys("k3Y Enter Space");
    load_as("LOCKED.CMP", format_guess);
    EXPECT_TRUE(some_frame_shows(*console, "Enter access code :***"));
    EXPECT_TRUE(some_frame_shows(*console, "WRONG ACCESS CODE! ACCESS DENIED"));
    EXPECT_FALSE(some_frame_shows(*console, "k3"));  // the code never shows
    EXPECT_EQ(page_copy(), before);
    EXPECT_EQ(page_record(0).header.length, 2);
    EXPECT_EQ(std::memcmp(page_record(0).header.bytes.data(), "hi", 2), 0);
    EXPECT_EQ(page_record(0).header.security, 0);
    EXPECT_EQ(std::memcmp(access_code, "old\r", 4), 0);
    // The layout had been recognised before the code was asked for, so the record keeps Compressed
    // even though nothing else was loaded.
    EXPECT_EQ(page_record(0).file_format, format_compressed);
    EXPECT_EQ(window_stack.top, -1);

    console->keys("k3y Enter");
    load_as("LOCKED.CMP", format_compressed);
    EXPECT_EQ(page_copy(), drawn);
    EXPECT_EQ(page_record(0).header.length, 6);
    EXPECT_EQ(std::memcmp(page_record(0).header.bytes.data(), "SECRET", 6), 0);
    EXPECT_EQ(page_record(0).header.security, 1);
    // A successful load replaces the shared code with the one from the file.
    EXPECT_EQ(std::memcmp(access_code, "k3y\r", 4), 0);
    EXPECT_EQ(page_record(0).file_format, format_compressed);
    EXPECT_TRUE(console->queue.empty());

    // A file without a code turns security off and keeps the shared code.
    save_as("OPEN.CMP", format_compressed);
    page_record(0).header.security = 0;
    save_as("OPEN.CMP", format_compressed);
    // Security is switched on again so that the 0 found after the load can only come from the
    // file.
    page_record(0).header.security = 1;
    load_as("OPEN.CMP", format_compressed);
    EXPECT_EQ(page_record(0).header.security, 0);
    EXPECT_EQ(std::memcmp(access_code, "k3y\r", 4), 0);
}

TEST_F(ScreenLoadTest, FailedLoadsChangeNothing) {
    draw_test_page();
    save_as("GOOD.SCN", format_normal);
    save_as("GOOD.TXT", format_character);
    save_as("GOOD.ANS", format_ansi);
    std::string bad_compressed(10, '\0');
    bad_compressed[0] = static_cast<char>(0xFF);  // a packed length of 65535
    write_file("BAD.CMP", bad_compressed);
    ASSERT_EQ(mkfifo("FIFO.SCN", 0644), 0);  // no writer: an open that blocked would hang here
    // An error_number of 0 injects no fault, and the file itself causes the failure. Otherwise the
    // load fails with that error, and a skip above 0 lets it begin before the fault strikes.
    const struct {
        const char* name;
        FileFormat format;
        FileOp op;
        int error_number, skip;
        const char* message;
    } cases[] = {
        {"MISSING.SCN", format_normal, FileOp::open, 0, 0, "No such file or directory"},
        {"MISSING.SCN", format_guess, FileOp::open, 0, 0, "No such file or directory"},
        {"MISSING.CMP", format_compressed, FileOp::open, 0, 0, "No such file or directory"},
        {"GOOD.ANS", format_ansi, FileOp::open, EACCES, 0, "Permission denied"},
        {"GOOD.SCN", format_normal, FileOp::read, EIO, 1000, "Input/output error"},
        {"GOOD.TXT", format_character, FileOp::read, EIO, 500, "Input/output error"},
        {"GOOD.ANS", format_ansi, FileOp::read, EIO, 1500, "Input/output error"},
        {"GOOD.SCN", format_guess, FileOp::read, ENXIO, 2, "No such device or address"},
        {"BAD.CMP", format_compressed, FileOp::open, 0, 0, "Not a valid compressed screen file"},
        {"BAD.CMP", format_guess, FileOp::open, 0, 0, "Not a valid compressed screen file"},
        {"FIFO.SCN", format_guess, FileOp::open, 0, 0, "Not a regular file"},
        {"FIFO.SCN", format_normal, FileOp::open, 0, 0, "Not a regular file"},
        {"FIFO.SCN", format_compressed, FileOp::open, 0, 0, "Not a regular file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " as " + format_name(c.format));
        fill_page(Cell{'Q', 0x11});
        // One cell gets a line glyph with its code and its neighbour has none, so both a cleared
        // and a rebuilt line map would be noticed.
        fixture_cell(5) = Cell{0xC4, 0x11};
        set_line_code(5, 0xC4);
        const std::vector<int> before = page_copy();
        page_record(0).header.security = 1;
        std::memcpy(access_code, "old\r", 4);
        // The buffer is zeroed so that the comparison after the load proves it was filled with the
        // page during the attempt.
        std::memset(restore_buffer.data(), 0, 4000);
        // The fault is armed last, after the files are written and the state is set, so that the
        // load is what meets it.
        if (c.error_number) file_inject_fault(c.op, c.error_number, c.skip);
        console->frames.clear();
        console->keys("Space");
        load_as(c.name, c.format);
        EXPECT_TRUE(some_frame_shows(*console, c.message));
        EXPECT_EQ(page_copy(), before);
        EXPECT_EQ(line_draw_map[5], line_code_of(0xC4));
        EXPECT_EQ(line_draw_map[6], 0);
        // A failed load leaves the requested format as it was, Guess included.
        EXPECT_EQ(page_record(0).file_format, c.format);
        EXPECT_EQ(page_record(0).header.security, 1);
        EXPECT_EQ(std::memcmp(access_code, "old\r", 4), 0);
        EXPECT_EQ(std::memcmp(restore_buffer.data(), fixture_page(0), 4000),
                  0);  // replaced even when the load fails
        EXPECT_EQ(window_stack.top, -1);
        // The message box must have waited for the Space and used it up.
        EXPECT_TRUE(console->queue.empty());
    }
}

TEST_F(ScreenLoadTest, CommandLineFilesLoadIntoTheirPagesWithGuess) {
    const char* names[] = {"a.scn", "b.ans", "c.txt", "d.cmp"};
    const FileFormat formats[] = {format_normal, format_ansi, format_character, format_compressed};
    for (int page = 0; page < 4; ++page) {
        // Each page gets the 40 line glyphs shifted by its own number, so a file loaded into the
        // wrong page is noticed and every cell of page 0 has a line code to check.
        use_page(page);
        for (int i = 0; i < 2000; ++i)
            fixture_cell(i) = Cell{static_cast<uint8_t>(0xB3 + (i + page) % 40), 0x07};
        save_as(names[page], formats[page]);
    }
    // The order matters: the second pass removes a file that the first one needs.
    for (bool with_missing_file : {false, true}) {
        SCOPED_TRACE(with_missing_file ? "b.ans missing" : "all there");
        if (with_missing_file) std::filesystem::remove("b.ans");
        for (int page = 0; page < 4; ++page) {
            use_page(page);
            fill_page(Cell{'Q', 0x11});
        }
        use_page(0);
        // The map is cleared so that correct codes at the end can only come from the load.
        std::memset(line_draw_map.data(), 0, 2000);
        console->keys("Space");
        // The function takes its names in the form of main's argument array, which is why the
        // const is cast away.
        run([&] { load_command_line_files(4, const_cast<char**>(names)); });
        for (int page = 0; page < 4; ++page) {
            const bool missing = with_missing_file && page == 1;
            EXPECT_STREQ(page_record(page).file_name.c_str(), names[page]);
            EXPECT_EQ(page_record(page).file_format, missing ? format_guess : formats[page]) << page;
            // Cell 7 stands for the whole page: 0xBA on page 0, one higher on each following page,
            // and the filler where the file was missing.
            EXPECT_EQ(fixture_page(page)[7].ch, missing ? 'Q' : 0xB3 + (7 + page) % 40) << page;
        }
        EXPECT_EQ(editor.current_page, 0);
        // After four loads the line map must belong to page 0, the current page, and not to the
        // page loaded last.
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(line_draw_map[i], line_code_of(page_cell(i).ch)) << i;
        EXPECT_EQ(some_frame_shows(*console, "No such file or directory"), with_missing_file);
        // Only the missing file brings up a box that takes the Space. In the other pass the key is
        // left over and is removed before the next one.
        EXPECT_EQ(console->queue.empty(), with_missing_file);
        console->queue.clear();
    }
}

}  // namespace
