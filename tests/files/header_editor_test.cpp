// The header editor driven by scripted keys: the grid, the cursor keys, typing,
// finding, Insert and Delete, copying from a file, the length, the security switch,
// the access code, and the page coming back on leaving.
#include "files/header_editor.hpp"

#include <cstring>

#include "file_test_support.hpp"
#include "files/screen_files.hpp"

namespace {

class HeaderEditorTest : public FileTest {
protected:
    HeaderBuffer& header() { return current_page_record().header; }
    void set_header(const std::string& bytes) {
        std::memcpy(header().bytes.data(), bytes.data(), bytes.size());
        header().length = static_cast<int16_t>(bytes.size());
    }
    std::string header_text(int from, int count) {
        return std::string(reinterpret_cast<const char*>(header().bytes.data()) + from, count);
    }
    // Runs the editor on the keys, then 'q'; the editor must come back by itself.
    void edit(const char* keys) {
        console->keys(keys);
        console->keys("q");
        bool returned = false;
        run([&] {
            header_editor();
            returned = true;
        });
        EXPECT_TRUE(returned) << keys;
    }
    // Where the editor's cursor stood while it waited for 'q'.
    std::pair<int, int> cursor() const {
        return {console->last_frame().cursor_col, console->last_frame().cursor_row};
    }
};

TEST_F(HeaderEditorTest, ShowsOnlyTheHeaderAndGivesThePageBackOnLeaving) {
    document_select_page(1);
    draw_test_page();
    std::vector<Cell> before(editor.page_cells, editor.page_cells + 2000);
    std::memset(header().bytes.data(), 'h', 2000);
    header().length = 100;

    edit("");
    const Frame& grid = console->frames.front();
    EXPECT_EQ(grid.page, 1);
    EXPECT_EQ(grid.row_text(0), std::string(80, 'h'));
    EXPECT_EQ(grid.row_text(1), std::string(20, 'h') + std::string(60, ' '));
    EXPECT_EQ(grid.row_text(24), std::string(80, ' '));
    EXPECT_EQ(grid.at(30, 1).attr, 0x07);

    EXPECT_TRUE(std::equal(before.begin(), before.end(), editor.page_cells,
                           [](Cell a, Cell b) { return a.ch == b.ch && a.attr == b.attr; }));
    EXPECT_EQ(console_state.text_mode, 3);
    EXPECT_EQ(console_state.shown_page, 1);
}

TEST_F(HeaderEditorTest, FortyColumnPageComesBackInItsOwnMode) {
    use_width(40);
    draw_test_page();
    console_set_bright_backgrounds(true);
    editor.bright_backgrounds = 1;
    std::vector<uint8_t> before(display_memory.bytes(), display_memory.bytes() + 4000);
    set_header("abc");

    edit("End x 1234 Enter");
    EXPECT_EQ(console->frames.front().columns, 80);
    EXPECT_EQ(console_state.text_mode, 1);
    EXPECT_TRUE(console_state.bright_backgrounds);
    EXPECT_EQ(std::memcmp(before.data(), display_memory.bytes(), 2000), 0);
    EXPECT_EQ(header_text(0, 7), "abc1234");
}

TEST_F(HeaderEditorTest, CursorKeys) {
    struct Case {
        int length;
        const char* keys;
        int col, row;
    } cases[] = {
        {160, "End", 0, 2},
        {2000, "End", 79, 24},
        {1999, "End", 79, 24},
        {0, "Up Left", 0, 0},
        {0, "Down*30 Right*90", 79, 24},
        {0, "Down*3 PgDn", 79, 3},
        {0, "PgDn Down PgUp", 0, 1},
        {0, "Down*5 Right*5 Home", 0, 0},
    };
    for (const Case& c : cases) {
        header().length = static_cast<int16_t>(c.length);
        edit(c.keys);
        EXPECT_EQ(cursor(), std::make_pair(c.col, c.row)) << c.length << " " << c.keys;
    }
}

TEST_F(HeaderEditorTest, StampFillAndChooseSymbol) {
    set_header("abcd");
    edit("* Right*5 Space s A Right Space");  // '*' with the space, then 'A' from the picker
    EXPECT_EQ(header_text(0, 4), "    ");
    EXPECT_EQ(header().bytes[5], ' ');
    EXPECT_EQ(header().bytes[6], 'A');
    EXPECT_EQ(header().length, 4);

    header().length = 0;
    header().bytes[0] = 'z';
    edit("s B *");  // nothing to fill
    EXPECT_EQ(header().bytes[0], 'z');
}

TEST_F(HeaderEditorTest, TypingGoesOnAtColumnZeroOfTheNextRowAndStopsAtTheLastCell) {
    edit("PgDn Left x abc Enter");
    EXPECT_EQ(header_text(78, 3), "abc");
    EXPECT_EQ(cursor(), std::make_pair(1, 1));
    EXPECT_EQ(console->last_frame().at(0, 1).ch, 'c');

    header().length = 2000;
    header().bytes[1998] = '-';
    edit("End x xyz Enter");
    EXPECT_EQ(header_text(1998, 2), "-z");
    EXPECT_EQ(cursor(), std::make_pair(79, 24));

    // Escape and the halves of an extended key are stored like any other code.
    edit("Home x Esc Up Enter");
    EXPECT_EQ(header_text(0, 3), std::string("\x1b\x00\x48", 3));
}

TEST_F(HeaderEditorTest, DeleteAndInsertMoveTheRestOfTheHeader) {
    set_header("abcdefghij");
    edit("Right*5 Del");
    EXPECT_EQ(header_text(0, 9), "abcdeghij");
    EXPECT_EQ(header().length, 9);

    set_header("abcdefghij");
    edit("Right*5 Ins");
    EXPECT_EQ(header_text(0, 11), "abcdeffghij");
    EXPECT_EQ(header().length, 11);
    EXPECT_EQ(console->last_frame().row_text(0).substr(0, 11), "abcdeffghij");

    header().length = 0;
    edit("Del");
    EXPECT_EQ(header().length, 0);

    std::memset(header().bytes.data(), 'f', 2000);
    header().bytes[1999] = 'L';
    header().length = 2000;
    edit("Ins");
    EXPECT_EQ(header().length, 2000);
    EXPECT_EQ(header().bytes[1999], 'L');
}

TEST_F(HeaderEditorTest, FindPutsTheCursorJustAfterTheMatch) {
    set_header("xxABxx");
    edit("f AB Enter");
    EXPECT_EQ(cursor(), std::make_pair(4, 0));
    EXPECT_TRUE(console->tones.empty());

    // From the cursor on only: the match behind it is not found.
    edit("Right*3 f AB Enter Space");
    EXPECT_TRUE(some_frame_shows(*console, "Cannot find string"));
    EXPECT_EQ(cursor(), std::make_pair(3, 0));

    // An empty text changes nothing and says nothing.
    console->tones.clear();
    edit("Right*2 f Enter");
    EXPECT_EQ(cursor(), std::make_pair(2, 0));
    EXPECT_TRUE(console->tones.empty());

    // A match at the very end leaves the cursor on the last cell.
    std::memset(header().bytes.data(), 'x', 2000);
    std::memcpy(header().bytes.data() + 1998, "AB", 2);
    header().length = 2000;
    edit("f AB Enter");
    EXPECT_EQ(cursor(), std::make_pair(79, 24));
}

struct CopyCase {
    const char* numbers;  // length, start byte and position, each ended by Enter
    int at;
    std::string want;
};

TEST_F(HeaderEditorTest, CopiesBytesFromAFile) {
    write_file("bytes.bin", "\x01\x02\x03\x04\x05\x06");
    const CopyCase cases[] = {
        {"3 Enter 2 Enter 10 Enter", 10, "\x03\x04\x05"},
        {"4 Enter 4 Enter 20 Enter", 20, "\x05\x06\xff\xff"},  // past the end of the file
        {"5 Enter 0 Enter 1998 Enter", 1998, "\x01\x02"},      // cut short at byte 1999
    };
    for (const CopyCase& c : cases) {
        std::memset(header().bytes.data(), 'z', 2000);
        header().length = 10;
        editor.aux_file_name = "BYTES.BIN";
        edit(("l Enter " + std::string(c.numbers)).c_str());
        EXPECT_EQ(header_text(c.at, static_cast<int>(c.want.size())), c.want) << c.numbers;
        EXPECT_EQ(header().bytes[c.at - 1], 'z') << c.numbers;
        EXPECT_EQ(header().length, 10);
        EXPECT_EQ(window_stack.top, -1);
    }
}

TEST_F(HeaderEditorTest, CopyRefusesNegativeNumbersAndMissingFiles) {
    write_file("bytes.bin", "\x01\x02\x03");
    std::memset(header().bytes.data(), 'z', 2000);
    editor.aux_file_name = "bytes.bin";
    edit("l Enter 2 Enter -1 Enter 0 Enter Space");
    EXPECT_TRUE(some_frame_shows(*console, "Bad length, start or position"));
    EXPECT_EQ(header_text(0, 2), "zz");

    editor.aux_file_name = "missing.bin";
    edit("l Enter Space");
    EXPECT_TRUE(some_frame_shows(*console, "No such file or directory"));
    EXPECT_EQ(window_stack.top, -1);

    // A copy abandoned while its numbers are asked for leaves no file open.
    editor.aux_file_name = "bytes.bin";
    const auto open_files = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator());
    };
    const auto before = open_files();
    console->keys("l Enter 2 Enter");
    run(header_editor);
    EXPECT_EQ(open_files(), before);
}

TEST_F(HeaderEditorTest, LengthChangeRefusesSizesOutsideTheBuffer) {
    struct Case {
        const char* typed;
        int want;
        bool refused;
    } cases[] = {
        {"100", 100, false}, {"2000", 2000, false}, {"0", 0, false}, {"2001", 10, true}, {"-1", 10, true}};
    for (const Case& c : cases) {
        header().length = 10;
        console->frames.clear();
        edit(("e " + std::string(c.typed) + " Enter" + (c.refused ? " Space" : "")).c_str());
        EXPECT_EQ(header().length, c.want) << c.typed;
        EXPECT_EQ(some_frame_shows(*console, "Bad header size"), c.refused) << c.typed;
        EXPECT_TRUE(some_frame_shows(*console, "Current header size is 10. New size :"));
    }
}

TEST_F(HeaderEditorTest, SecurityToggleShowsInTheHelpWindow) {
    edit("t F1 Space");
    EXPECT_EQ(header().security, 1);
    EXPECT_TRUE(some_frame_shows(*console, "'T' to toggle security. Security is On"));
    console->frames.clear();
    edit("T t T F1 Down");
    EXPECT_EQ(header().security, 0);
    EXPECT_TRUE(some_frame_shows(*console, "Security is Off"));
    // The key that closed the help window did not move the cursor as well.
    EXPECT_EQ(cursor(), std::make_pair(0, 0));
}

TEST_F(HeaderEditorTest, TwoCharacterAccessCodeIsConfirmedBeforeTheWindowCloses) {
    edit("c ab Enter ab Enter");
    EXPECT_EQ(std::memcmp(access_code, "ab\r", 3), 0);
    EXPECT_TRUE(some_frame_shows(*console, "Enter security code :**"));
    EXPECT_FALSE(some_frame_shows(*console, "ab"));
    EXPECT_EQ(header().security, 0);  // setting a code does not switch security on

    // A wrong confirmation clears the window and asks again.
    console->frames.clear();
    edit("c ab Enter a Enter xy Enter xy Enter");
    EXPECT_EQ(std::memcmp(access_code, "xy\r", 3), 0);
    EXPECT_EQ(window_stack.top, -1);

    // Sixteen characters end the entry without Enter.
    edit("c 0123456789abcdef 0123456789abcdef");
    EXPECT_EQ(std::memcmp(access_code, "0123456789abcdef", 16), 0);
}

}  // namespace
