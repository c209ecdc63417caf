/*
 * Drives the help and information windows with scripted keys and checks the screens they draw,
 * cell by cell. A test sets the editor state or writes a help.txt, queues keys, and calls
 * show_help or show_information inside run, which also ends when the keys run out. A frame is
 * recorded at each wait for input, so a frame's number tells how many keys came before it, and the
 * checks read text, codes and colours at fixed screen positions. Some tests go below the windows
 * and check the help reader and its list of places directly. Loops over cases that change editor
 * state reset it first, because the state is global.
 */
#include "ui/help.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../files/file_test_support.hpp"
#include "platform/file_layer.hpp"
#include "ui/window.hpp"

namespace {

// Window positions are written into these helpers and the checks below as plain screen columns and
// rows, so moving or resizing a window means changing both.
class HelpTest : public FileTest {
protected:
    // The settings window's interior row r as text (interior at column 14, row 5).
    std::string settings_row(const Frame& f, int r) { return f.row_text(5 + r).substr(14, 52); }
    // The viewer's interior row r as text (interior at column 10, row 3).
    std::string viewer_row(const Frame& f, int r) { return f.row_text(3 + r).substr(10, 58); }
    // The frame of the viewer after each key: frames are recorded at every wait.
    const Frame& frame_at(int wait) { return console->frames.at(wait); }

    // A help file of `lines` lines "line k" and the given section starts.
    static std::string numbered_help(int count, const std::string& starts, int lines) {
        std::string text = std::to_string(count) + " " + starts + "\n";
        for (int k = 1; k < lines; ++k) text += "line " + std::to_string(k) + "\n";
        return text;
    }
};

// Gives nearly every setting a value other than its default, so a row that ignored its setting
// would show up as a mismatch.
TEST_F(HelpTest, SettingsShowTheDrawingState) {
    editor.symbol = 0x03;
    editor.colour = 0x1E;
    editor.draw_flag = 1;
    editor.paint_flag = PaintFlag::symbols;
    editor.text_mode = 1;
    editor.line_draw_mode = 2;
    editor.copy_page = 3;
    editor.half_block_mode = 1;
    editor.bright_backgrounds = 1;
    page_record(0).file_name = "PIC.SCN";
    page_record(0).file_format = format_ansi;
    // One key that is not H closes the window; the last frame is the one drawn while waiting for
    // it.
    console->keys("x");
    run([] { show_help(); });

    const Frame& f = console->last_frame();
    EXPECT_EQ(f.row_text(4).substr(33, 13), " MORVEX help ");
    // A '?' here is a glyph outside printable ASCII as row text gives it; the real codes of those
    // cells are checked after the loop.
    const char* want[] = {
        "",
        "  Symbol      : ' ' or 03 (hex) or 3",
        "  Colour      : 1e",
        "  Draw flag   : On",
        "  Erase flag  : Off",
        "  Paint flag  : Symbols",
        "  Screen mode : 40 column colour",
        "  Filename    : PIC.SCN",
        "  File format : ANSI colour",
        "  Line draw   : ?",
        "  Page copy   : 3",
        "  Half block  : ?",
        "  Flashing    : Off",
        "  Press H for furthur help",
    };
    for (int r = 0; r < 14; ++r) {
        std::string row = settings_row(f, r);
        // On a blank row find_last_not_of gives npos, and adding 1 wraps to 0, so the whole row is
        // erased and equals the empty first entry.
        row.erase(row.find_last_not_of(' ') + 1);
        // The symbol cell shows the glyph itself, whatever code it is.
        if (r == 1) row[17] = ' ';
        EXPECT_EQ(row, want[r]) << r;
    }
    // Column 17 is the place between the quotes that was blanked in the text comparison, so the
    // symbol's code is checked here instead.
    EXPECT_EQ(f.at(14 + 17, 5 + 1).ch, 0x03);
    // The two hex digits of the colour are painted in that colour, and the cell after them is back
    // in the window's own.
    EXPECT_EQ(f.at(14 + 16, 5 + 2).attr, 0x1E);
    EXPECT_EQ(f.at(14 + 17, 5 + 2).attr, 0x1E);
    EXPECT_EQ(f.at(14 + 18, 5 + 2).attr, ui_colour(UiSlot::help_screen));
    EXPECT_EQ(f.at(14 + 16, 5 + 9).ch, 0xD7);
    EXPECT_EQ(f.at(14 + 16, 5 + 11).ch, 0xDC);
    EXPECT_EQ(window_stack.top, -1);
}

// Each case changes only what its row needs; the cases with an empty setter pin the text shown for
// the initial state.
TEST_F(HelpTest, SettingsValueNames) {
    struct Case {
        int row;
        void (*set)();
        const char* want;
    } cases[] = {
        {1,
         [] {
             // With the erase flag on, the window reports the saved symbol rather than the current
             // one: the space in use is ignored and the saved 'A' gives 41 hex and 65.
             editor.erase_flag = 1;
             editor.symbol = ' ';
             editor.erase_saved_symbol = 'A';
         },
         "  Symbol      : 'A' or 41 (hex) or 65"},
        {2,
         [] {
             // The colour follows the same rule: 4c is the saved colour, although the current one
             // is 7.
             editor.erase_flag = 1;
             editor.colour = 7;
             editor.erase_saved_colour = 0x4C;
         },
         "  Colour      : 4c"},
        {4, [] { editor.erase_flag = 1; }, "  Erase flag  : On"},
        {5, [] { editor.paint_flag = PaintFlag::colours; }, "  Paint flag  : Colours"},
        {5, [] { editor.paint_flag = PaintFlag::symbols; }, "  Paint flag  : Symbols"},
        {5, [] {}, "  Paint flag  : Off"},
        {6, [] {}, "  Screen mode : 80 column colour"},
        {8, [] { page_record(0).file_format = format_compressed; }, "  File format : Compressed"},
        {8, [] { page_record(0).file_format = format_guess; }, "  File format : Guess"},
        {9, [] { editor.line_draw_mode = 5; }, "  Line draw   : Erase"},
        {9, [] {}, "  Line draw   : Off"},
        {10, [] {}, "  Page copy   : Off"},
        {11, [] { editor.half_block_mode = 2; }, "  Half block  : ?"},
        {12, [] {}, "  Flashing    : On"},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        // The setter must come after the reset, which would otherwise undo it.
        c.set();
        console->keys("x");
        run([] { show_help(); });
        std::string row = settings_row(console->last_frame(), c.row);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, c.want) << c.row;
    }
}

TEST_F(HelpTest, ViewerScrollsAndJumps) {
    // 40 lines; sections at 0, 5, 10, ..., 30 and the last two beyond n - 18.
    write_file("help.txt", numbered_help(40, "0 5 10 15 20 25 30 35 38 39", 40));
    console->keys("H Down Down Up PgDn PgDn PgUp 8 Down Up Up Down 9 PgDn 0 PgUp Esc Esc");
    run([] { show_help(); });
    ASSERT_EQ(window_stack.top, -1);
    // Frame 0 is the settings window; frame k + 1 shows the viewer after k keys.
    const int want_first[] = {0, 1, 2, 1, 5, 10, 5, 38, 38, 37, 36, 36, 39, 39, 0, 0};
    for (int k = 0; k < 16; ++k) {
        const int first = want_first[k];
        const std::string want = first == 0 ? "" : "line " + std::to_string(first);
        std::string row = viewer_row(frame_at(k + 1), 0);
        row.erase(row.find_last_not_of(' ') + 1);
        EXPECT_EQ(row, want) << "after key " << k;
    }
    // Past the last line the rows are blank.
    const Frame& end = frame_at(13);
    EXPECT_EQ(viewer_row(end, 0).substr(0, 7), "line 39");
    EXPECT_EQ(viewer_row(end, 1), std::string(58, ' '));
    EXPECT_EQ(frame_at(1).row_text(2).substr(34, 13), " MORVEX help ");
}

TEST_F(HelpTest, ShortFileShowsBlankRowsAndDownDoesNothing) {
    write_file("help.txt", "3 0 0 0 0 0 0 0 0 0 1 trailing\nsecond\nthird\nfourth\n");
    console->keys("h Down Esc Esc");
    run([] { show_help(); });
    // Wait 1 is before Down and wait 2 after it; equal rows in both show that a text shorter than
    // the window does not scroll.
    for (int wait : {1, 2}) {
        const Frame& f = frame_at(wait);
        // Line 0 is the rest of the numbers' line, less its last character.
        EXPECT_EQ(viewer_row(f, 0).substr(0, 9), " trailing");
        EXPECT_EQ(viewer_row(f, 1).substr(0, 7), "second ");
        EXPECT_EQ(viewer_row(f, 2).substr(0, 6), "third ");
        EXPECT_EQ(viewer_row(f, 3), std::string(58, ' '));
    }
}

TEST_F(HelpTest, LongLinesAreCutAndTheRestIsTheNextLine) {
    const std::string long_line(70, 'x');
    write_file("help.txt", "3 0 0 0 0 0 0 0 0 0 0\n" + long_line + "\n");
    console->keys("h Esc Esc");
    run([] { show_help(); });
    const Frame& f = frame_at(1);
    // 59 characters are read and the last one dropped; the other 11 are the next line.
    EXPECT_EQ(viewer_row(f, 1), std::string(58, 'x'));
    EXPECT_EQ(viewer_row(f, 2).substr(0, 12), std::string(11, 'x') + " ");
}

// The count is held to 0 to 321 and each start to a line that exists: 99999 becomes 320 under a
// count of 321, and 9 becomes 4 under a count of 5. The numbers are read with C prefixes, so 0x10
// is 16 and 010 is 8.
TEST_F(HelpTest, OddNumbersAreClamped) {
    struct Case {
        const char* header;
        int want_count;
        int want_starts[10];
    } cases[] = {
        {"100000 0 -5 99999 400 3 0x10 010 1 2 320", 321, {0, 0, 320, 320, 3, 16, 8, 1, 2, 320}},
        {"-4 1 2 3 4 5 6 7 8 9 10", 0, {}},
        {"5 9 9 9 9 9 9 9 9 9 9", 5, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}},
    };
    for (const auto& c : cases) {
        write_file("help.txt", std::string(c.header) + "\nonly line\n");
        FileStream* file = file_open("help.txt", "rt");
        ASSERT_NE(file, nullptr);
        auto text = std::make_unique<HelpText>();
        ASSERT_TRUE(read_help_text(file, *text)) << c.header;
        file_close(file);
        EXPECT_EQ(text->line_count, c.want_count) << c.header;
        for (int s = 0; s < 10; ++s)
            EXPECT_EQ(text->section_starts[s], c.want_starts[s]) << c.header << " " << s;
        // The case with a count of 0 holds no lines, so there is no text to compare.
        if (c.want_count > 1) {
            EXPECT_STREQ(text->lines[1], "only line");
            EXPECT_STREQ(text->lines[2], "");  // past the end of the file
        }
    }
    // Every key of the viewer stays within the lines held.
    write_file("help.txt", "100000 0 -5 99999 400 3 0x10 010 1 2 320\n");
    // Sections 2, 9 and 3 all start at 320 after clamping, the last line held, so the Down and
    // PgDn that follow push against the end of the text.
    console->keys("h 2 Down*5 9 Down PgDn 3 PgUp*4 Up Esc Esc");
    run([] { show_help(); });
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(HelpTest, FilesThatCannotBeShown) {
    struct Case {
        const char* name;
        const char* content;  // nullptr: no help.txt here
        int open_faults;      // ENOENT faults for the current directory and beside the program
        const char* want;
    } cases[] = {
        {"too few numbers", "12 1 2\nline\n", 0, "Bad help file"},
        {"not a number", "many 1 2 3 4 5 6 7 8 9 10\n", 0, "Bad help file"},
        {"empty file", "", 0, "Bad help file"},
        {"missing everywhere", nullptr, 2, "No such file or directory"},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        // The cases share one directory, so a file left by the previous case would be found by the
        // one that wants none.
        std::filesystem::remove("help.txt");
        if (c.content) write_file("help.txt", c.content);
        // Two faults cover the current directory and the place beside the program, where a help
        // file does exist. The place under share gets no fault, so the case relies on there being
        // no help file in it.
        for (int i = 0; i < c.open_faults; ++i) file_inject_fault(FileOp::open, ENOENT);
        console->keys("H x Esc");
        run([] { show_help(); });
        // The error box stands over the settings window, at interior row 2 of (20, 10).
        const Frame& f = frame_at(1);
        EXPECT_EQ(f.row_text(11).substr(20, 15), "  MORVEX error:") << c.name;
        EXPECT_EQ(f.row_text(12).substr(22, std::strlen(c.want)), c.want) << c.name;
        EXPECT_EQ(settings_row(f, 1).substr(0, 8), "  Symbol") << c.name;
        // The error box sounds one tone.
        EXPECT_EQ(console->tones.size(), 1u) << c.name;
        EXPECT_EQ(window_stack.top, -1) << c.name;
    }
}

// A FIFO as help.txt is refused at once rather than waited on; a character device
// is read (/dev/null as an empty, and so bad, help file).
TEST_F(HelpTest, HelpFromAFifoOrADevice) {
    const struct {
        bool fifo;
        const char* want;
    } cases[] = {{true, "Not a regular file"}, {false, "Bad help file"}};
    for (const auto& c : cases) {
        // Both mkfifo and create_symlink fail if the name exists. Removing the link of an earlier
        // run takes away the link, not the device it points to.
        std::filesystem::remove("help.txt");
        if (c.fifo)
            ASSERT_EQ(mkfifo("help.txt", 0644), 0);
        else
            std::filesystem::create_symlink("/dev/null", "help.txt");
        // The console is kept from case to case here, so old frames are dropped to make frame 1
        // belong to this case.
        console->frames.clear();
        console->keys("H x");
        run([] { show_help(); });
        EXPECT_EQ(frame_at(1).row_text(12).substr(22, std::strlen(c.want)), c.want);
        EXPECT_EQ(window_stack.top, -1);
    }
}

TEST_F(HelpTest, DeviceErrorWhileReadingShowsTheRealError) {
    write_file("help.txt", numbered_help(40, "0 5 10 15 20 25 30 35 38 39", 40));
    // Answering abort lets the read fail, and the box must then give the text for EIO, not call
    // the file a bad help file.
    file_set_device_error_handler([](int, bool, const char*) { return DeviceAnswer::abort; });
    file_inject_fault(FileOp::read, EIO, 30);
    console->keys("H x Esc");
    run([] { show_help(); });
    EXPECT_EQ(frame_at(1).row_text(12).substr(22, 18), "Input/output error");
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(HelpTest, ShippedHelpFileIsFoundBesideTheProgram) {
    // The temporary directory has no help.txt, so the one beside the test program is read.
    console->keys("H Esc Esc");
    run([] { show_help(); });
    EXPECT_NE(viewer_row(frame_at(1), 1).find("MORVEX  HELP"), std::string::npos);
}

// An installed program sits in PREFIX/bin and its help in PREFIX/share/morvex.
TEST_F(HelpTest, HelpFileIsLookedForHereThenBesideTheProgramThenInShare) {
    // Symbolic links are resolved first, since the expected places are real paths. The share
    // folder hangs off the parent of the program's directory, so /p/bin leads to /p/share/morvex.
    const std::string binary = std::filesystem::canonical(MORVEX_BINARY_DIR).string();
    const std::string prefix = std::filesystem::path(binary).parent_path().string();
    EXPECT_EQ(help_file_places(), (std::vector<std::string>{"help.txt", binary + "/help.txt",
                                                            prefix + "/share/morvex/help.txt"}));
}

TEST_F(HelpTest, ShippedHelpFileIsWellFormed) {
    FileStream* file = file_open(MORVEX_SOURCE_DIR "/help.txt", "rt");
    ASSERT_NE(file, nullptr);
    auto text = std::make_unique<HelpText>();
    int raw_count = 0;
    ASSERT_TRUE(read_help_text(file, *text));
    file_close(file);
    // The file is read a second time without the help reader, to compare its raw numbers and line
    // lengths with what the reader made of them.
    std::ifstream raw(MORVEX_SOURCE_DIR "/help.txt");
    raw >> raw_count;
    EXPECT_EQ(text->line_count, raw_count);  // nothing was clamped
    std::string line;
    // Discards the rest of the numbers' line, so that k counts lines as the section starts do.
    std::getline(raw, line);
    // 58 is the width of the viewer. A longer line would be split in two, pushing every later line
    // down and making the section starts after it point to the wrong lines.
    for (int k = 1; std::getline(raw, line); ++k) EXPECT_LE(line.size(), 58u) << "line " << k;
    // Each section opens with its own number, in order.
    for (int s = 1; s < 10; ++s) {
        EXPECT_GT(text->section_starts[s], text->section_starts[s - 1]);
        const char* heading = text->lines[text->section_starts[s]];
        EXPECT_EQ(heading[0], '0' + s) << heading;
    }
}

class InformationTest : public MorvexTest {};

// In half-block mode 1 the cursor's y counts half rows, so 21 is row 10; in mode 2 its x counts
// half columns, so 41 is column 20. All three cases therefore name the same cell, 10 * 80 + 20 =
// 820, at byte 1640 with two bytes a cell.
TEST_F(InformationTest, DescribesTheCellUnderTheCursor) {
    struct Case {
        int half_block_mode, x, y;
        int want_col, want_row;
    } cases[] = {
        {0, 20, 10, 20, 10},
        {1, 20, 21, 20, 10},
        {2, 41, 10, 20, 10},
    };
    for (const auto& c : cases) {
        reset_program_state();
        console = &install_scripted_console();
        // The cell lies under the information window, which must not hide it.
        fixture_cell(20, 10) = Cell{0x01, 0x8C};
        editor.half_block_mode = static_cast<uint8_t>(c.half_block_mode);
        editor.cursor_x = static_cast<int16_t>(c.x);
        editor.cursor_y = static_cast<int16_t>(c.y);
        console->keys("Space");
        run([] { show_information(); });
        const Frame& f = console->last_frame();
        auto row = [&](int r) {
            std::string s = f.row_text(7 + r).substr(10, 60);
            return s.erase(s.find_last_not_of(' ') + 1);
        };
        EXPECT_EQ(f.row_text(6).substr(33, 13), " Information ");
        EXPECT_EQ(row(1), "  Current X cursor position: 20") << c.half_block_mode;
        EXPECT_EQ(row(2), "  Current Y cursor position: 10");
        EXPECT_EQ(row(3), "  Current data position: 1640");
        EXPECT_EQ(row(4), "  Current data position excluding attributes: 820");
        // Column 24 holds the symbol itself, code 01, so the text is compared on either side of it
        // and the code on its own.
        EXPECT_EQ(row(5).substr(0, 23), "  Symbol under cursor: ");
        EXPECT_EQ(row(5).substr(25), "' or 01 (hex) or 1");
        EXPECT_EQ(f.at(10 + 24, 7 + 5).ch, 0x01);
        EXPECT_EQ(row(6), "  Colour under cursor: 8c");
        EXPECT_EQ(f.at(10 + 23, 7 + 6).attr, 0x8C);
        EXPECT_EQ(f.at(10 + 24, 7 + 6).attr, 0x8C);
        EXPECT_EQ(row(8), "                       Press any key");
        // The window covered this cell, and the page still holds it after the window has closed.
        EXPECT_EQ(page_cell(20, 10).ch, 0x01);
        EXPECT_EQ(window_stack.top, -1);
    }
}

TEST_F(InformationTest, FortyColumnPage) {
    console_set_text_mode(1);
    editor.text_mode = 1;
    // The width must be set before fixture_cell is used, since that finds the cell as width * y +
    // x.
    editor.screen_width = 40;
    editor.plot_columns = 40;
    editor.cursor_x = 39;
    editor.cursor_y = 24;
    fixture_cell(39, 24) = Cell{'Q', 0x2A};
    console->keys("Space");
    run([] { show_information(); });
    const Frame& f = console->last_frame();
    // The last cell of a 40 column page is 24 * 40 + 39 = 999, so its byte position is 1998; the
    // space after it shows that no further digit follows.
    EXPECT_EQ(f.row_text(10).substr(10, 30), "  Current data position: 1998 ");
    EXPECT_EQ(f.at(10 + 24, 7 + 5).ch, 'Q');
    // Showing the window must not switch the console out of the 40 column mode.
    EXPECT_EQ(console_state.text_mode, 1);
    EXPECT_EQ(page_cell(39, 24).ch, 'Q');
}

}  // namespace
