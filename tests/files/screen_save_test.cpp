#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "file_test_support.hpp"
#include "files/codec.hpp"
#include "files/screen_files.hpp"
#include "platform/file_layer.hpp"

namespace {

class ScreenSaveTest : public FileTest {
protected:
    void save_as(const char* name, FileFormat format) {
        current_page_record().file_name = name;
        current_page_record().file_format = format;
        run([] { save_page(); });
    }
    static std::string page_bytes() {
        return std::string(reinterpret_cast<const char*>(fixture_page(editor.current_page)),
                           editor.screen_width * 50);
    }
};

// Codes that a Character or ANSI save replaces with a space.
bool is_control(uint8_t ch) {
    return ch == 7 || ch == 8 || ch == 9 || ch == 10 || ch == 13 || ch == 26 || ch == 27;
}

TEST_F(ScreenSaveTest, LayoutsAtBothWidths) {
    for (int width : {80, 40}) {
        use_width(width);
        draw_test_page();
        const int cells = width * 25;
        const std::string page = page_bytes();

        save_as("N.SCN", format_normal);
        EXPECT_EQ(read_file("N.SCN"), page) << width;

        save_as("G.SCN", format_guess);  // a Guess page saves as Normal and stays Guess
        EXPECT_EQ(read_file("G.SCN"), page) << width;
        EXPECT_EQ(page_record(0).file_format, format_guess);

        save_as("C.TXT", format_character);
        const std::string text = read_file("C.TXT");
        ASSERT_EQ(text.size(), static_cast<size_t>(cells - 1)) << width;
        for (int i = 0; i < cells - 1; ++i) {
            const uint8_t ch = page_cell(i).ch;
            ASSERT_EQ(static_cast<uint8_t>(text[i]), is_control(ch) ? ' ' : ch) << width << " cell " << i;
        }
    }
    // Normal and Compressed files keep control codes as they are.
    use_width(80);
    fixture_cell(0).ch = 13;
    fixture_cell(1).ch = 27;
    save_as("N.SCN", format_normal);
    EXPECT_EQ(read_file("N.SCN").substr(0, 4),
              std::string("\x0d") + char(page_cell(0).attr) + "\x1b" + char(page_cell(1).attr));
}

TEST_F(ScreenSaveTest, AnsiSequences) {
    // A sequence starts with the reset 0, then 5 if bit 0x80 is set and 1 if bit 0x08 is set, then
    // foreground and background. Red and blue trade places between the two numberings, so in 0x1E
    // the foreground 6 becomes 33 and the background 1 becomes 44.
    const struct {
        uint8_t attribute;
        const char* text;
    } cases[] = {{0x07, "\x1b[0;37;40m"},
                 {0x1E, "\x1b[0;1;33;44m"},
                 {0x8C, "\x1b[0;5;1;31;40m"},
                 {0x70, "\x1b[0;30;47m"},
                 {0xF9, "\x1b[0;5;1;34;47m"}};
    for (const auto& c : cases) {
        FileStream* file = file_open("A.ANS", "wb");
        write_ansi_attribute(c.attribute, file);
        // The stream has to be closed before the read, since the bytes reach the disk at that
        // point.
        ASSERT_EQ(file_close(file), 0);
        EXPECT_EQ(read_file("A.ANS"), c.text) << std::hex << int(c.attribute);
    }

    // One attribute over the page: one sequence, then every character but the last.
    for (int i = 0; i < 2000; ++i) fixture_cell(i) = Cell{static_cast<uint8_t>('a' + i % 26), 0x1E};
    // A control code in the fourth cell, where the d would be, must come out as a space without
    // breaking the run of one attribute.
    fixture_cell(3).ch = 13;
    save_as("ONE.ANS", format_ansi);
    std::string expected = "\x1b[0;1;33;44m";
    for (int i = 0; i < 1999; ++i) expected += i == 3 ? ' ' : char('a' + i % 26);
    EXPECT_EQ(read_file("ONE.ANS"), expected);

    // A sequence only where the attribute changes.
    fixture_cell(1).attr = 0x07;
    fixture_cell(2).attr = 0x07;
    save_as("TWO.ANS", format_ansi);
    // The three sequences and the letters a, b and c take 12 + 1 + 10 + 2 + 12 = 37 bytes, so 40
    // bytes reach just past the last change, to the space, e and f.
    EXPECT_EQ(
        read_file("TWO.ANS").substr(0, 40),
        std::string("\x1b[0;1;33;44ma\x1b[0;37;40mbc\x1b[0;1;33;44m efghijklmnopqrstuvwxyza").substr(0, 40));
}

TEST_F(ScreenSaveTest, CompressedSaveCarriesHeaderAndCode) {
    draw_test_page();
    page_record(0).header.length = 3;
    std::memcpy(page_record(0).header.bytes.data(), "XYZ", 3);
    page_record(0).header.security = 1;  // turned on before any code was entered: sixteen zero bytes
    save_as("P.CMP", format_compressed);
    const std::string file = read_file("P.CMP");
    ASSERT_GT(file.size(), 24u);
    EXPECT_GE(static_cast<uint8_t>(file[2]), 128);
    EXPECT_EQ(file.substr(3, 16), std::string(16, static_cast<char>(scramble_constant)));
    EXPECT_EQ(file.substr(19, 5), std::string("\x03\x00XYZ", 5));
    CompressedContent content;
    ASSERT_EQ(read_compressed_file("P.CMP", content), 1);
    EXPECT_EQ(std::memcmp(content.cells, fixture_page(0), 4000), 0);
    EXPECT_EQ(page_record(0).file_format, format_compressed);
    EXPECT_EQ(page_record(0).header.security, 1);
}

// Takes a picture of the saving window when the device question comes up.
std::vector<std::string> window_at_question;
// Clearing first keeps the picture to the six rows of the latest question. Answering retry lets
// the save go on once the injected fault has been spent.
DeviceAnswer picture_and_retry(int, bool, const char*) {
    window_at_question.clear();
    for (int row = 0; row < 6; ++row) window_at_question.push_back(top_window_row(row));
    return DeviceAnswer::retry;
}

// The bytes reach the disk when the save closes, so a device error comes up over
// the saving window with its progress complete; the retry writes the whole file.
TEST_F(ScreenSaveTest, SavingWindowShowsNameFormatAndProgress) {
    file_set_device_error_handler(picture_and_retry);
    // The format stands on the row above the progress. The first name row holds 26 characters, so
    // the 33 of the long name run on to a second row and push the progress from row 3 to row 4.
    const struct {
        const char* name;
        FileFormat format;
        int progress_row;
        const char* format_line;
        size_t size;
    } cases[] = {
        {"MORVEX.SCN", format_guess, 3, "  Format: Normal", 4000},
        {"SHORT.TXT", format_character, 3, "  Format: Character", 1999},
        {"COLOUR.ANS", format_ansi, 3, "  Format: ANSI colour", 1999 + 10},
        {"A-RATHER-LONG-NAME-FOR-A-PAGE.SCN", format_normal, 4, "  Format: Normal", 4000},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 2000; ++i)
            fixture_cell(i) = Cell{'x', 0x07};  // one attribute: one sequence of 10 bytes
        // Makes a write fail, which brings up the device question and with it the picture of the
        // window.
        file_inject_fault(FileOp::write, EIO);
        save_as(c.name, c.format);
        ASSERT_EQ(window_at_question.size(), 6u) << c.name;
        // The label is 12 characters long, and the name is compared up to the 26 that fit beside
        // it.
        EXPECT_EQ(window_at_question[1].substr(0, 12 + std::min<size_t>(26, std::strlen(c.name))),
                  "  Filename: " + std::string(c.name).substr(0, 26))
            << c.name;
        EXPECT_EQ(window_at_question[c.progress_row - 1].substr(0, std::strlen(c.format_line)), c.format_line)
            << c.name;
        EXPECT_EQ(window_at_question[c.progress_row].substr(0, 13), "  Saved:  99%") << c.name;
        EXPECT_FALSE(some_frame_shows(*console, "MORVEX error:")) << c.name;  // the retry saved the file
        // The full size shows that the retry wrote the file from its start and not just what was
        // left.
        EXPECT_EQ(read_file(c.name).size(), c.size) << c.name;
    }
}

TEST_F(ScreenSaveTest, FailuresShowTheErrorBoxAndKeepTheOldFile) {
    const struct {
        FileFormat format;
        FileOp op;
        int error_number, skip;
    } cases[] = {
        {format_normal, FileOp::open, EACCES, 0},    {format_normal, FileOp::write, ENOSPC, 0},
        {format_character, FileOp::close, EIO, 0},   {format_ansi, FileOp::sync, EDQUOT, 0},
        {format_compressed, FileOp::open, EROFS, 0}, {format_compressed, FileOp::write, ENOSPC, 0},
    };
    draw_test_page();
    for (const auto& c : cases) {
        console->frames.clear();
        // Written anew for each case, so every failure has an old file to preserve.
        write_file("KEEP.SCN", "the old file");
        file_inject_fault(c.op, c.error_number, c.skip);
        console->keys("Space");
        save_as("KEEP.SCN", c.format);
        EXPECT_TRUE(some_frame_shows(*console, "MORVEX error:")) << c.format;
        EXPECT_TRUE(some_frame_shows(*console, std::strerror(c.error_number))) << c.format;
        EXPECT_EQ(read_file("KEEP.SCN"), "the old file") << c.format;
        // KEEP.SCN must be the only entry, so a failed save may not leave a partly written file
        // beside it.
        EXPECT_EQ(list_dir(), std::vector<std::string>{"KEEP.SCN"}) << c.format;
        EXPECT_EQ(window_stack.top, -1) << c.format;  // the saving window is closed
        EXPECT_TRUE(console->queue.empty()) << c.format;
    }
}

}  // namespace

namespace {

// A session whose journal could not be opened still saves through the keys, and the
// end of the pass has no saved image to keep in step.
TEST_F(ScreenSaveTest, SaveThroughTheKeysWithoutAJournal) {
    draw_test_page();
    // The test sets no name or format itself; the w key has to save the page as MORVEX.SCN in 4000
    // bytes, two for each of its 2000 cells.
    console->keys("w");
    run_editor();
    EXPECT_EQ(read_file("MORVEX.SCN").size(), 4000u);
}

}  // namespace

namespace {

// The ways another program (or another MORVEX) changes the page's file behind the
// editor's back; each keeps the other stamps as they were, so that one alone tells.
void write_theirs(const char* name) { std::ofstream(name, std::ios::binary) << std::string(4000, 'T'); }
void rewrite_in_place() {
    std::fstream("PAGE.SCN", std::ios::in | std::ios::out | std::ios::binary) << std::string(4000, 'T');
    set_modification_time("PAGE.SCN", march_5_1993_at_9_07_44() + 60);
}
void rename_another_over_it() {
    write_theirs("PAGE.NEW");
    struct stat old;
    stat("PAGE.SCN", &old);
    const timespec times[2] = {old.st_atim, old.st_mtim};
    utimensat(AT_FDCWD, "PAGE.NEW", times, 0);
    std::rename("PAGE.NEW", "PAGE.SCN");
}
void grow_keeping_the_time() {
    std::ofstream("PAGE.SCN", std::ios::app | std::ios::binary) << "T";
    set_modification_time("PAGE.SCN", march_5_1993_at_9_07_44());
}
void create_where_none_was() { write_theirs("PAGE.SCN"); }

// A save onto a file that changed on the disk since the page was loaded from it, or
// saved to it, asks first: only Y replaces the other's file. After that save, or
// with nothing changed, no question comes.
TEST_F(ScreenSaveTest, AFileChangedOnDiskSinceItWasSeenIsReplacedOnlyOnYes) {
    const struct {
        const char* what;
        void (*change)();
        bool there_before;
    } changes[] = {
        {"rewritten in place", rewrite_in_place, true},
        {"another file renamed over it", rename_another_over_it, true},
        {"grown", grow_keeping_the_time, true},
        {"created", create_where_none_was, false},
    };
    const char* question = "The file changed on disk since it was loaded.";
    for (const auto& c : changes)
        for (const std::string answer : {"n", "Esc", "y"}) {
            SCOPED_TRACE(std::string(c.what) + ", " + answer);
            reset_program_state();
            console = &install_scripted_console();
            std::remove("PAGE.SCN");
            if (c.there_before) {
                write_file("PAGE.SCN", std::string(4000, 'O'));
                set_modification_time("PAGE.SCN", march_5_1993_at_9_07_44());
            }
            page_record(0).file_name = "PAGE.SCN";
            if (!c.there_before) console->keys("Space");  // for the error box of the load
            run([] { load_page(); });
            fixture_cell(0) = Cell{'X', 0x1E};
            c.change();
            const std::string theirs = read_file("PAGE.SCN");
            console->frames.clear();
            console->keys("x " + answer);  // x is no answer: the question waits on
            save_as("PAGE.SCN", format_normal);
            EXPECT_TRUE(some_frame_shows(*console, question));
            EXPECT_TRUE(some_frame_shows(*console, "Replace it? (Y/N)"));
            EXPECT_TRUE(console->queue.empty());
            EXPECT_EQ(window_stack.top, -1);
            EXPECT_EQ(read_file("PAGE.SCN"), answer == "y" ? page_bytes() : theirs);
            EXPECT_EQ(list_dir(), std::vector<std::string>{"PAGE.SCN"});

            // Once the page is saved there, the file is what the editor last saw.
            console->frames.clear();
            save_as("PAGE.SCN", format_normal);
            EXPECT_EQ(some_frame_shows(*console, "Replace it?"), answer != "y");
        }

    // A file changed since the editor's own save is asked about as saved.
    reset_program_state();
    console = &install_scripted_console();
    save_as("PAGE.SCN", format_normal);
    save_as("PAGE.SCN", format_normal);
    EXPECT_FALSE(some_frame_shows(*console, "Replace it?"));
    rename_another_over_it();
    console->keys("n");
    save_as("PAGE.SCN", format_normal);
    EXPECT_TRUE(some_frame_shows(*console, "The file changed on disk since it was saved."));
    EXPECT_EQ(read_file("PAGE.SCN"), std::string(4000, 'T'));
}

}  // namespace
