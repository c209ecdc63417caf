// The file naming and format dialogs and the file selection dialog, driven by
// scripted keys over a scratch directory.
#include "files/file_selection.hpp"

#include <stdlib.h>
#include <sys/time.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "file_test_support.hpp"
#include "ui/window.hpp"

namespace {

namespace fs = std::filesystem;

// The dialog's interior starts at screen column 10, row 5.
constexpr int dialog_x = 10, dialog_y = 5;
// Both nibbles of the dialog colour swap places in the highlight, so the bar is found by this
// exact attribute byte.
constexpr uint8_t dialog_colour = 0x17, highlight_colour = 0x71;

class FileSelectionTest : public FileTest {
protected:
    // Names are relative, and FileTest has made the scratch directory current, so the files land
    // there and the dialog's default mask lists them.
    static void make_file(const fs::path& path, size_t size = 0) {
        write_file(path.string(), std::string(size, 'x'));
    }
    // Files F00.SCN, F01.SCN, ... in the current directory.
    static void make_numbered_files(int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "F%02d.SCN", i);
            make_file(name);
        }
    }
    // Runs the dialog on `start` with the scripted keys; returns the name it gives back.
    std::string select(const char* start, const char* keys) {
        name = start;
        // The script is added behind keys already queued. Tests that need literal text therefore
        // queue F1 or F2 and the typed characters first, and pass only the closing keys here.
        console->keys(keys);
        run([&] { file_selection(" File selection ", name); });
        EXPECT_EQ(window_stack.top, -1) << "the dialog must close its window";
        return name.c_str();
    }
    // Interior text of the dialog in the frame shown at wait `frame` (-1 for the last).
    std::string text(int row, int col, int length, int frame = -1) const {
        // A negative index counts back from the end of the recorded frames, so -1 is the last one.
        // At least one frame must have been shown.
        const Frame& f = frame < 0 ? console->frames.end()[frame] : console->frames[frame];
        return f.row_text(dialog_y + row).substr(dialog_x + col, length);
    }
    std::string list_name(int list_row, int frame = -1) const {
        // Interior row 2 holds the first list entry. On a blank row the search finds nothing and
        // returns npos; adding 1 wraps it to 0, so the result is an empty string.
        std::string s = text(list_row + 2, 2, 13, frame);
        return s.substr(0, s.find_last_not_of(' ') + 1);
    }
    // The list row under the highlight bar, or -1.
    int highlighted_row(int frame = -1) const {
        const Frame& f = frame < 0 ? console->frames.end()[frame] : console->frames[frame];
        int found = -1;
        for (int row = 0; row < 10; ++row) {
            // One cell per row is enough: column 1 lies between the box frame at column 0 and the
            // names from column 2, and the bar covers it.
            if (f.at(dialog_x + 1, dialog_y + row + 2).attr == highlight_colour) {
                EXPECT_EQ(found, -1) << "two rows highlighted";
                found = row;
            }
        }
        return found;
    }
    FileName name;
};

// The hidden file and the folder must not be listed, hence the empty fifth row. The current name
// matches no file, so the bar starts on row 0 and the details are those of A.SCN, 4000 bytes long.
// A long name is shown as its first 11 characters and a tilde.
TEST_F(FileSelectionTest, OpensWithTheSortedListingAndTheDetailsOfTheHighlightedFile) {
    make_file("b.scn", 7);
    make_file("A.SCN", 4000);
    make_file("c.txt", 12);
    make_file("a_very_long_name.scn", 3);
    make_file(".hidden");
    fs::create_directory("folder");

    EXPECT_EQ(select("MORVEX.SCN", "Esc"), "MORVEX.SCN");
    EXPECT_EQ(text(1, 17, 23), "Currently : MORVEX.SCN ");
    EXPECT_EQ(text(2, 17, 15), "Directory : *.*");
    const std::vector<std::string> shown = {list_name(0), list_name(1), list_name(2), list_name(3),
                                            list_name(4)};
    EXPECT_EQ(shown, (std::vector<std::string>{"A.SCN", "a_very_long~", "b.scn", "c.txt", ""}));
    EXPECT_EQ(highlighted_row(), 0);
    EXPECT_EQ(text(4, 17, 23), "File length: 4000      ");
    EXPECT_EQ(text(5, 30, 6), "      ");  // a writable file has no attribute letters
    // The box spans interior rows 1 to 12 and columns 0 to 15, which leaves ten rows for names.
    // The two codes are its top left and bottom right corners.
    EXPECT_EQ(console->last_frame().at(dialog_x, dialog_y + 1).ch, 0xC9);  // the list box frame
    EXPECT_EQ(console->last_frame().at(dialog_x + 15, dialog_y + 12).ch, 0xBC);
}

TEST_F(FileSelectionTest, DetailFieldsShowTimeAndDateWithoutLeadingZeros) {
    make_file("x.scn", 1234567);
    // The helper builds the stamp from local time, so the expected hour and day don't depend on
    // the machine's time zone.
    set_modification_time("x.scn", march_5_1993_at_9_07_44());

    select("x.scn", "Esc");
    EXPECT_EQ(text(4, 30, 10), "1234567   ");
    EXPECT_EQ(text(6, 17, 22), "Time       : 9 :7 :44 ");
    EXPECT_EQ(text(7, 17, 23), "Date       : 5 /3 /1993");
}

// A directory of `count` files opened on file number `index`, with the entry expected on the first
// list row and the row expected under the bar.
struct PositionCase {
    int count, index;
    int want_top, want_row;
};

TEST_F(FileSelectionTest, PositioningRulePutsTheCurrentNameInView) {
    // The cases fit one rule: the current file goes to the top row unless that would leave rows
    // unused at the end. With 30 files the last useful top is 20, so file 25 stands on row 5,
    // while file 3 can be the top itself. Nine files fit whole, so the top stays 0.
    const PositionCase cases[] = {{9, 6, 0, 6}, {30, 25, 20, 5}, {30, 3, 3, 0}};
    for (const PositionCase& c : cases) {
        // The process must leave the directory before it is removed, or it would be left without a
        // valid current directory. The same path is made again so that TearDown still finds it.
        fs::current_path(old_dir);
        fs::remove_all(dir);
        fs::create_directory(dir);
        fs::current_path(dir);
        make_numbered_files(c.count);
        char start[16];
        std::snprintf(start, sizeof start, "F%02d.SCN", c.index);
        console->frames.clear();
        EXPECT_EQ(select(start, "Esc"), start);
        char top[16];
        std::snprintf(top, sizeof top, "F%02d.SCN", c.want_top);
        EXPECT_EQ(list_name(0), top) << c.count << " " << c.index;
        EXPECT_EQ(highlighted_row(), c.want_row) << c.count << " " << c.index;
    }
}

// The second file is the one looked for, because row 0 would also be the answer if the name had
// not been found.
TEST_F(FileSelectionTest, TypedUpperCaseNameFindsItsLowerCaseFile) {
    make_file("apple.scn");
    make_file("pic.scn");
    EXPECT_EQ(select("PIC.SCN", "Esc"), "PIC.SCN");
    EXPECT_EQ(highlighted_row(), 1);
    // Without a move, Enter keeps the name as it was typed.
    EXPECT_EQ(select("PIC.SCN", "Enter"), "PIC.SCN");
}

TEST_F(FileSelectionTest, DownAndUpScrollAtBothEnds) {
    // With 12 files and ten rows, 15 Downs are 9 moves of the bar, 2 scrolls and 4 presses without
    // effect.
    make_numbered_files(12);
    // Down past row 9 scrolls until the last entry stands on row 9, then stops.
    EXPECT_EQ(select("NONE.SCN", "Down*15 Enter"), "F11.SCN");
    EXPECT_EQ(list_name(0), "F02.SCN");
    EXPECT_EQ(list_name(9), "F11.SCN");
    EXPECT_EQ(highlighted_row(), 9);
    // Up on row 0 scrolls back until entry 0 is shown, then stays.
    console->frames.clear();
    // F11.SCN opens on row 9 with F02.SCN at the top, so 12 Ups are 9 moves, 2 scrolls and one
    // press too many.
    EXPECT_EQ(select("F11.SCN", "Up*12 Enter"), "F00.SCN");
    EXPECT_EQ(list_name(0), "F00.SCN");
    EXPECT_EQ(highlighted_row(), 0);
    // One scroll step: the view moves by a single entry.
    console->frames.clear();
    // Nine Downs bring the bar to row 9 and the tenth scrolls once. Escape returns the starting
    // name although the bar stands on F10.SCN.
    EXPECT_EQ(select("F00.SCN", "Down*10 Esc"), "F00.SCN");
    EXPECT_EQ(list_name(0), "F01.SCN");
    EXPECT_EQ(highlighted_row(), 9);
}

TEST_F(FileSelectionTest, DownStopsOnTheLastEntryOfAShortList) {
    make_numbered_files(3);
    // Two of the five Downs move the bar; the blank rows below the third file can't be reached.
    EXPECT_EQ(select("F00.SCN", "Down*5 Enter"), "F02.SCN");
    EXPECT_EQ(highlighted_row(), 2);
}

// A click on a listed name takes it as Enter on it would; a click outside the dialog
// is Escape. Clicks beside the names or below the last one choose nothing.
TEST_F(FileSelectionTest, ClicksChooseListRowsAndOutsideIsEscape) {
    make_numbered_files(3);
    const int x = dialog_x, y = dialog_y + 2;  // the first list row
    const auto click = [](int col, int row) {
        return "Click:" + std::to_string(col) + "," + std::to_string(row);
    };
    // The string made by click() lives until the whole statement ends, so the pointer stays valid
    // while the dialog runs.
    EXPECT_EQ(select("F00.SCN", click(x + 3, y + 1).c_str()), "F01.SCN");
    // Column 14 is the last one inside the list box, so the clickable area reaches beyond the end
    // of a short name.
    EXPECT_EQ(select("F00.SCN", click(x + 14, y + 2).c_str()), "F02.SCN");
    EXPECT_EQ(select("F01.SCN", click(0, 0).c_str()), "F01.SCN");
    // The first click is one row below the third file and the second is right of the list box.
    // Enter is still needed to finish.
    const std::string passed_over = click(x + 3, y + 3) + " " + click(x + 20, y + 1) + " Enter";
    EXPECT_EQ(select("F01.SCN", passed_over.c_str()), "F01.SCN");
}

TEST_F(FileSelectionTest, ChoosingALongNameGivesTheWholeName) {
    make_file("a_very_long_name.scn");
    make_file("b.scn");
    // The list shows this entry shortened, so the result has to come from the entry's full name
    // and not from the text on the row.
    EXPECT_EQ(select("b.scn", "Up Enter"), "a_very_long_name.scn");
}

TEST_F(FileSelectionTest, F1TakesATypedNameWithoutItsDirectory) {
    fs::create_directory("art");
    console->keys("F1");
    console->type("c:\\other\\x.scn");
    // The first Enter ends the name field and the second accepts. Drive and directory of the typed
    // text are dropped, the rest is put in upper case and joined to the directory of the starting
    // name, which also supplied the mask.
    EXPECT_EQ(select("art/old.scn", "Enter Enter"), "art/X.SCN");
    EXPECT_STREQ(editor.mask.c_str(), "art/*.*");
    EXPECT_EQ(text(1, 29, 6), "X.SCN ");
}

TEST_F(FileSelectionTest, F2KeepsTheDirectoryAndExtensionOfTheTypedMask) {
    struct Case {
        const char* typed;
        const char* mask;
    } cases[] = {{"a:\\*.bit", "\\*.BIT"}, {"a:\\test.txt", "\\*.TXT"}, {"a:\\work", "\\*.*"}};
    // The drive goes, the name part becomes a star and the extension stays, in upper case. Without
    // an extension the last part still counts as a name, so `work` turns into `*.*`. Escape
    // restores the file name but leaves the new mask in place.
    for (const Case& c : cases) {
        console->keys("F2");
        console->type(c.typed);
        EXPECT_EQ(select("MORVEX.SCN", "Enter Esc"), "MORVEX.SCN") << c.typed;
        EXPECT_STREQ(editor.mask.c_str(), c.mask) << c.typed;
    }
}

TEST_F(FileSelectionTest, F2ListsALowerCaseDirectoryAndEnterKeepsTheNameThere) {
    fs::create_directory("art");
    make_file("art/pic.scn", 5);
    make_file("art/pic.bit");
    make_file("top.scn");
    console->keys("F2");
    console->type("art/*.scn");
    // The mask is put in upper case, yet it must still find the directory `art` and the file
    // `pic.scn`. The first Enter ends the mask field; the second keeps the current name and gives
    // it the new directory.
    EXPECT_EQ(select("MORVEX.SCN", "Enter Enter"), "ART/MORVEX.SCN");
    EXPECT_EQ(list_name(0), "pic.scn");
    EXPECT_EQ(list_name(1), "");  // top.scn's row was cleared
    EXPECT_EQ(text(2, 29, 10), "ART/*.SCN ");

    console->keys("F2");
    console->type("art/");
    // After a move the name comes from the listing, so it keeps the file's own lower case, behind
    // the directory as the mask spells it.
    EXPECT_EQ(select("MORVEX.SCN", "Enter Down Enter"), "ART/pic.scn");
}

TEST_F(FileSelectionTest, EmptyAndFullListsGiveTheCurrentName) {
    // There is no `art` directory here, so the list is empty and the cursor keys have nothing to
    // move to.
    EXPECT_EQ(select("art/x.scn", "Down Down Up Down Enter"), "art/x.scn");
    EXPECT_EQ(highlighted_row(), 0);

    make_numbered_files(256);
    FileEntry table[256];
    // 256 matches give -1 even though the table has 256 slots. The dialog then shows no names and
    // behaves as with an empty list.
    EXPECT_EQ(list_directory("*.*", table), -1);
    EXPECT_EQ(select("F03.SCN", "Down Down Enter"), "F03.SCN");
    EXPECT_EQ(list_name(0), "");
    EXPECT_EQ(highlighted_row(), 0);
}

TEST_F(FileSelectionTest, EscapeGivesBackTheNameAsItWasGiven) {
    make_numbered_files(3);
    // Neither the move nor the name typed after F1 survives Escape, and the backslash comes back
    // unchanged.
    EXPECT_EQ(select("art\\F01.SCN", "Down F1 NEW.SCN Enter Esc"), "art\\F01.SCN");
}

TEST_F(FileSelectionTest, ListEntriesPadTheirNamesWithBlanks) {
    make_file("ab.c");
    make_file("twelve_chars");
    make_file("thirteen_char");
    FileEntry table[256];
    ASSERT_EQ(list_directory("*.*", table), 3);
    // The field is 13 bytes: the name, a zero, blanks, and a zero in the last byte. A string
    // comparison would stop at the first zero and miss the padding. Twelve characters fit exactly;
    // thirteen are cut to eleven and a tilde.
    EXPECT_EQ(std::memcmp(table[0].name, "ab.c\0       \0", 13), 0);
    EXPECT_EQ(std::memcmp(table[1].name, "thirteen_ch~\0", 13), 0);
    EXPECT_STREQ(table[1].full_name.c_str(), "thirteen_char");
    EXPECT_EQ(std::memcmp(table[2].name, "twelve_chars\0", 13), 0);
}

TEST_F(FileSelectionTest, EnterNewFilenameUpperCasesTheTypedName) {
    name = "OLD.SCN";
    console->type("pic-1.scn\r");
    run([&] { enter_new_filename(name); });
    EXPECT_STREQ(name.c_str(), "PIC-1.SCN");
    // Enter on an empty field clears the name instead of keeping the previous one.
    console->keys("Enter");
    run([&] { enter_new_filename(name); });
    EXPECT_STREQ(name.c_str(), "");
    EXPECT_EQ(window_stack.top, -1);
}

TEST_F(FileSelectionTest, FormatChoiceSetsTheCurrentPagesFormat) {
    struct Case {
        FileFormat start;
        const char* keys;
        FileFormat want;
    } cases[] = {
        {format_normal, "t", format_character},      {format_normal, "C", format_compressed},
        {format_normal, "a", format_ansi},           {format_ansi, "n", format_normal},
        {format_normal, "Esc", format_guess},        {format_compressed, "Down Enter", format_character},
        {format_guess, "Down Enter", format_normal},
    };
    // A page other than 0 is current, so a choice written to the wrong record would show in the
    // check of page 0.
    editor.current_page = 2;
    // Letters work in either case and Escape chooses Guess. Down starts from the page's present
    // format: from Compressed it reaches Character, and from Guess it wraps round to Normal.
    for (const Case& c : cases) {
        page_record(2).file_format = c.start;
        console->keys(c.keys);
        run(choose_file_format);
        EXPECT_EQ(page_record(2).file_format, c.want) << c.keys;
        EXPECT_EQ(page_record(0).file_format, format_normal);
        EXPECT_EQ(window_stack.top, -1);
    }
}

}  // namespace

namespace {

// The menu is printed from the table of layouts; it shows the same six lines.
TEST_F(FileSelectionTest, FormatMenuShowsItsSixLines) {
    console->keys("Esc");
    run(choose_file_format);
    // front() needs a frame, and the search below must have found its row before the column is
    // computed, so both checks end the test on failure.
    ASSERT_FALSE(console->frames.empty());
    const Frame& frame = console->frames.front();
    int row = 0;
    while (row < page_rows && frame.row_text(row).find("Select format:") == std::string::npos) ++row;
    ASSERT_LT(row, page_rows);
    // The menu lines begin with two blanks before the heading, so the window's text starts two
    // columns to its left.
    const size_t col = frame.row_text(row).find("Select format:") - 2;
    const char* const lines[] = {
        "  Select format:   N. Normal      ",      "                   C. Compressed  ",
        "                   T. Character   ",      "                   A. ANSI colour ",
        "                   G. Guess (or Normal)", "                 ESC. Return to editor",
    };
    for (int k = 0; k < 6; ++k) {
        const std::string want = lines[k];
        EXPECT_EQ(frame.row_text(row + k).substr(col, want.size()), want) << k;
    }
}

}  // namespace
