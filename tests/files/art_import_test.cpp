// Other programs' art read through Guess: real files from public repositories and
// small byte sequences, checked against ansilove, which renders the original file and
// MORVEX's Normal save of the page it became.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/vga_palette.hpp"
#include "file_test_support.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"
#include "model/sauce.hpp"
#include "ui/help.hpp"
#include "view/view.hpp"

namespace {

// Packs a cell into one number so gtest can compare and print it: the attribute is the high byte,
// the character the low one. 'A' with attribute 1Eh becomes 65 + 256 * 30 = 7745. Two different
// cells give two different numbers because the character stays below 256.
int as_int(Cell cell) { return cell.ch + 256 * cell.attr; }

// Drives page 0 through its record and the program's own load and save calls, then has a Python
// script draw the original and the saved file with ansilove and list the cells that differ. The
// file names are relative, so the program and the script must share one working directory.
class ArtImportTest : public FileTest {
protected:
    // Sets the format back to Guess before each load, because a successful load puts the format it
    // found in the record. Without this a second load in the same test would be read as the first
    // file's format.
    void load_guessing(const std::string& name) {
        page_record(0).file_name = name;
        page_record(0).file_format = format_guess;
        run([] { load_page(); });
    }
    void save_normal(const std::string& name) { save_as(name, format_normal); }
    // Replaces the record's name and format, so a test that checks which format a load found has
    // to do so before it saves.
    void save_as(const std::string& name, FileFormat format) {
        page_record(0).file_name = name;
        page_record(0).file_format = format;
        run([] { save_page(); });
    }
    // Both halves must be there: the ansilove program on the path, and PIL for the same
    // /usr/bin/python3 that runs the comparison script. The tests that need the pictures skip
    // themselves when either is absent.
    static bool have_oracle() {
        return std::system("command -v ansilove >/dev/null 2>&1") == 0 &&
               std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    }
    // Renders both files with ansilove; the cells (row, column) whose pixels differ.
    static std::vector<std::pair<int, int>> oracle_differences(const std::string& original,
                                                               const std::string& saved, bool ice,
                                                               int* compared, int columns = 80,
                                                               bool every_row = false,
                                                               bool saved_as_is = false) {
        // File names go into the shell command inside single quotes, so a fixture name must not
        // contain one. The optional switches are added only when asked for, which leaves the
        // script's own defaults in force otherwise.
        const std::string command =
            "/usr/bin/python3 " MORVEX_SOURCE_DIR "/tests/files/ansilove_compare.py '" + original + "' '" +
            saved + "'" + (ice ? " --ice" : "") + " --columns " + std::to_string(columns) +
            (every_row ? " --every-row" : "") + (saved_as_is ? " --saved-as-is" : "");
        FILE* pipe = popen(command.c_str(), "r");
        std::vector<std::pair<int, int>> cells;
        int different = -1;
        // The script answers first with two counts. If they don't come, the failure is recorded
        // here, because the empty list returned would otherwise read as "no cell differs". The
        // pipe is closed on this path too.
        if (!pipe || std::fscanf(pipe, "cells %d\ndifferent %d", compared, &different) != 2) {
            ADD_FAILURE() << "no answer from " << command;
            if (pipe) pclose(pipe);
            return cells;
        }
        // Reads row and column pairs until the output ends or stops being numbers. The size check
        // below compares the list with the count announced first, so a list cut short is caught.
        for (int row, col; std::fscanf(pipe, "%d %d", &row, &col) == 2;) cells.emplace_back(row, col);
        // pclose waits for the script and gives its exit status, so a script that fails after
        // printing its cells still fails the test.
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(static_cast<int>(cells.size()), different);
        return cells;
    }
};

// Every row of real art, tall pieces too, as ansilove draws the file: the page keeps
// it all and writes it back as binary text.
TEST_F(ArtImportTest, RealArtMatchesAnsiloveOnEveryRow) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    // The ice column serves twice: it is what the load must set in the editor, and it decides
    // whether ansilove draws the original with bright backgrounds.
    const struct {
        const char* file;
        FileFormat format;
        bool ice;
        int rows;  // the art's rows
    } cases[] = {
        {"ansilove__examples_burps_bs-ansilove.ans", format_ansi_art, true, 23},
        {"ansilove__tests_bs-alove.bin", format_bin, false, 59},
        {"ansilove__tests_bs-alove.xb", format_xbin, true, 59},
        {"mkrueger_icy_tools__crates_icy_draw_doc_DR-HEART.ASC", format_ansi_art, false, 142},
        {"mkrueger_icy_tools__crates_icy_draw_doc_LO-LES4.ANS", format_ansi_art, false, 135},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR "/tests/files/art/") + c.file, c.file);
        // Cleared before each load so that the check below sees what this file set. The first case
        // turns bright backgrounds on, and the second expects them off.
        editor.bright_backgrounds = 0;
        load_guessing(c.file);
        EXPECT_EQ(page_record(0).file_format, c.format);
        EXPECT_EQ(editor.bright_backgrounds != 0, c.ice);
        // Removes the previous case's save, so a save that writes nothing cannot leave an old
        // picture to be compared. Removing a file that does not exist is no error, which covers
        // the first case.
        std::filesystem::remove("SAVED.BIN");
        save_as("SAVED.BIN", format_bin);
        int compared = 0;
        const auto different = oracle_differences(c.file, "SAVED.BIN", c.ice, &compared, 80, true);
        // Proves that the whole height was compared and not just one screen: 142 rows must give 80
        // * 142 = 11360 cells.
        EXPECT_EQ(compared, 80 * c.rows);
        // Names at most five cells, as one misplaced row could differ in dozens. A single one is
        // enough to fail the test.
        for (size_t i = 0; i < different.size() && i < 5; ++i)
            ADD_FAILURE() << "cell row " << different[i].first << " column " << different[i].second
                          << " differs";
    }
}

// Gives the bytes to put after the art. What the width means depends on the type: character art
// has its columns in tinfo[0], while binary text has half its columns in file_type. So 20 there
// stands for 40 columns, and those callers pass 0 for width and height.
std::string sauce_bytes(SauceDataType type, uint8_t file_type, int width, int height, uint8_t flags = 0) {
    SauceInfo info;
    // The information panel test looks for this title, so the two must change together.
    info.title = "Fixture";
    info.data_type = type;
    info.file_type = file_type;
    info.tinfo[0] = static_cast<uint16_t>(width);
    info.tinfo[1] = static_cast<uint16_t>(height);
    info.flags = flags;
    std::vector<uint8_t> out;
    sauce_append(info, out);
    return std::string(out.begin(), out.end());
}

// The record says 25 rows whatever the art's real height, so the fixtures using it vary in width
// and flags alone.
std::string ansi_sauce(int width, uint8_t flags = 0) {
    return sauce_bytes(SauceDataType::character, sauce_file_type::ansi, width, 25, flags);
}

// read is false both when the guessed format has no reader and when the reader refuses the bytes.
// In the second case error holds the reason.
struct Decoded {
    FileFormat format;
    ArtImage image;
    std::string error;
    bool read;
};

// What Guess decides for the bytes, and the art its reader makes of them.
Decoded decode(const std::string& text, int width = 80) {
    // The same width goes to the guess and to the reader, as the columns of the page the art is
    // meant for. Nothing is put on a page here, so tests using decode need no console and no
    // program state.
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    Decoded d{guess_layout(bytes, width), ArtImage{}, "", false};
    SauceInfo sauce;
    // The lookup can give no layout, or a layout without a read function. Both leave d.read false
    // and the image empty, and the caller's check on read reports it.
    if (const FileLayout* layout = find_layout(d.format); layout && layout->read)
        d.read = read_art(*layout, bytes, width, d.image, sauce, d.error);
    return d;
}

// Rows and columns count from 0 here, while the cursor sequences in the bytes count from 1:
// ESC[3;3f followed by A gives the cell at row 2, column 2.
struct Expected {
    int row, col;
    Cell cell;
};

// A sequence or control character of ANSI art, and cells it gives. Each row is what
// ansilove draws, unless `departs` says why MORVEX reads it otherwise (the oracle test
// below checks both).
struct SequenceCase {
    const char* what;
    std::string bytes;
    std::vector<Expected> cells;
    // Null means that ansilove must draw the same picture. When it is set, the oracle test demands
    // a difference, so a reason must not be given to a row that ansilove draws alike.
    const char* departs = nullptr;
    // Passed to ansilove as its bright background switch. The bytes of such a row need a SAUCE
    // record with the iCE flag, so that MORVEX reads them the same way.
    bool ice = false;
};

// One table for two tests: one compares the listed cells with the reader's image, the other sends
// the same bytes through load, save and ansilove. Reverse shows how attributes are worked out.
// Bright yellow on blue is 1Eh, and reversed it is 69h, since the colours swap but the bright bit
// stays with the foreground. With iCE colours 92h becomes 29h, because there the bright bit
// belongs to the background and moves with it.
std::vector<SequenceCase> sequence_cases() {
    // Exactly one row, so the byte that follows shows whether the wrap has already happened: W
    // goes to row 1, while CR LF and then A leaves row 1 empty and puts A on row 2.
    const std::string full_row(80, 'x');
    const std::string ice_sauce =
        sauce_bytes(SauceDataType::character, sauce_file_type::ansi, 80, 25, sauce_flag_ice);
    // Some strings are split in two after a hex escape. The compiler takes as many hex digits as
    // follow, so "\x1a" and "B" written together would be one escape, and ESC followed by 7 or 8
    // would go wrong in the same way.
    return {
        // Control characters.
        {"CR alone changes nothing", "ABC\rX", {{0, 3, {'X', 7}}}},
        {"LF starts the next row", "AB\nC", {{1, 0, {'C', 7}}, {1, 1, {' ', 7}}}},
        {"TAB moves eight columns on, not to a stop", "A\tB", {{0, 9, {'B', 7}}, {0, 8, {' ', 7}}}},
        {"TAB past the edge does not wrap",
         std::string(76, 'x') + "\tAB\nC",
         {{0, 76, {' ', 7}}, {0, 79, {' ', 7}}, {1, 0, {'C', 7}}, {1, 1, {' ', 7}}}},
        {"other codes below 20h are glyphs",
         "\x1b[0m\x01\x07\x08\x0c\x7f",
         {{0, 0, {1, 7}}, {0, 1, {7, 7}}, {0, 2, {8, 7}}, {0, 3, {12, 7}}, {0, 4, {0x7f, 7}}}},
        {"1Ah ends the art",
         "A\x1a"
         "B",
         {{0, 0, {'A', 7}}, {0, 1, {' ', 7}}}},
        {"autowrap after column 80", full_row + "W", {{0, 79, {'x', 7}}, {1, 0, {'W', 7}}}},
        {"a full row, then CR LF, leaves a row empty",
         full_row + "\r\nA",
         {{1, 0, {' ', 7}}, {2, 0, {'A', 7}}}},
        {"an escape other than ESC[ drops the ESC alone",
         "A\x1b(BC",
         {{0, 1, {'(', 7}}, {0, 2, {'B', 7}}, {0, 3, {'C', 7}}}},
        // Cursor moves.
        {"H and f, with parts left out",
         "\x1b[3;3fA\x1b[HB\x1b[;5HC\x1b[2;HD",
         {{2, 2, {'A', 7}}, {0, 0, {'B', 7}}, {0, 4, {'C', 7}}, {1, 0, {'D', 7}}}},
        {"H with 0 is before the first row and column, where nothing shows",
         "\x1b[0;0HAB\nC",
         {{0, 0, {'C', 7}}, {0, 1, {' ', 7}}}},
        {"H past the right edge shows nothing and does not wrap",
         "\x1b[1;85HAB\nC",
         {{0, 0, {' ', 7}}, {1, 0, {'C', 7}}, {1, 1, {' ', 7}}}},
        {"A B C D: no count and 0 are 1",
         "\x1b[3;3fA\x1b[2AB\x1b[0BC\x1b[10DD\x1b[CE",
         {{2, 2, {'A', 7}}, {0, 3, {'B', 7}}, {1, 4, {'C', 7}}, {1, 0, {'D', 7}}, {1, 2, {'E', 7}}}},
        {"A stops at the top", "\x1b[5AX", {{0, 0, {'X', 7}}}},
        {"C stops past the last column, which wraps at the next byte",
         "A\x1b[100CB",
         {{0, 79, {' ', 7}}, {1, 0, {'B', 7}}}},
        {"s and u", "\x1b[5;5H\x1b[sA\x1b[HB\x1b[uC", {{4, 4, {'C', 7}}, {0, 0, {'B', 7}}}},
        // Erases.
        {"K is skipped", "ABCD\x1b[2D\x1b[44m\x1b[K", {{0, 2, {'C', 7}}, {0, 3, {'D', 7}}, {0, 4, {' ', 7}}}},
        {"J with 0 and 1 is skipped",
         "AB\x1b[J\x1b[1JC",
         {{0, 0, {'A', 7}}, {0, 1, {'B', 7}}, {0, 2, {'C', 7}}}},
        {"2J drops the art so far and homes, keeping the colour",
         "junk\nmore\x1b[31m\x1b[2JA",
         {{0, 0, {'A', 4}}, {0, 1, {' ', 7}}, {1, 0, {' ', 7}}}},
        // The graphic rendition, within and across sequences.
        {"bold before or after the colour",
         "\x1b[1;31mA\x1b[0;31;1mB\x1b[0m\x1b[1m\x1b[32mC",
         {{0, 0, {'A', 0x0C}}, {0, 1, {'B', 0x0C}}, {0, 2, {'C', 0x0A}}}},
        {"a reset within a sequence, and bold that outlives a colour",
         "\x1b[1;31;0;32mA\x1b[1;33m\x1b[34mB",
         {{0, 0, {'A', 0x02}}, {0, 1, {'B', 0x09}}}},
        {"ESC[m changes nothing, empty parameters are skipped",
         "\x1b[1;31m\x1b[mA\x1b[0m\x1b[;;34mB",
         {{0, 0, {'A', 0x0C}}, {0, 1, {'B', 0x01}}}},
        {"reverse keeps the brightness on the foreground",
         "\x1b[1;33;44;7mR\x1b[27mN",
         {{0, 0, {'R', 0x69}}, {0, 1, {'N', 0x1E}}}},
        {"blink without iCE colours", "\x1b[5;44mA\x1b[0mB", {{0, 0, {'A', 0x97}}, {0, 1, {'B', 0x07}}}},
        {"blink as a bright background, reversed",
         "\x1b[5;32;44mA\x1b[7mB" + ice_sauce,
         {{0, 0, {'A', 0x92}}, {0, 1, {'B', 0x29}}},
         nullptr,
         true},
        {"PabloDraw's 24-bit colours, until a colour code",
         "\x1b[1;170;0;0tR\x1b[0;0;0;170tB\x1b[1mW\x1b[0mG",
         {{0, 0, {'R', 0x04}}, {0, 1, {'B', 0x14}}, {0, 2, {'W', 0x1F}}, {0, 3, {'G', 0x07}}}},
        {"a 24-bit black is no colour", "\x1b[32m\x1b[1;0;0;0tG", {{0, 0, {'G', 0x02}}}},
        {"modes and private sequences are skipped",
         "\x1b[?7h\x1b[=5h\x1b[?25l\x1b[2;3hA\x1b[1pB",
         {{0, 0, {'A', 7}}, {0, 1, {'B', 7}}}},
        // What MORVEX reads where ansilove shows the sequence's bytes or ignores it.
        {"OSC 8 links are skipped whole",
         "A\x1b]8;;http://x.org/\x07L\x1b]8;;\x07"
         "B",
         {{0, 0, {'A', 7}}, {0, 1, {'L', 7}}, {0, 2, {'B', 7}}, {0, 3, {' ', 7}}},
         "ansilove shows a string control as text"},
        {"string controls end at BEL or ST",
         "\x1b]0;title\x1b\\\x1bPq#1\x1b\\\x1b_x\x07\x1b^y\x07\x1bXz\x07"
         "A",
         {{0, 0, {'A', 7}}, {0, 1, {' ', 7}}},
         "ansilove shows a string control as text"},
        {"a string control without an end within 4 KiB is text, but its ESC",
         "A\x1b]8;;" + std::string(5000, 'x'),
         {{0, 0, {'A', 7}}, {0, 1, {']', 7}}, {0, 2, {'8', 7}}, {0, 4, {';', 7}}, {0, 5, {'x', 7}}}},
        {"ESC 7 and ESC 8 save and restore the cursor and colours",
         "\x1b[31mA\x1b"
         "7\x1b[32mB\x1b"
         "8C",
         {{0, 0, {'A', 4}}, {0, 1, {'C', 4}}},
         "ansilove shows the 7 and the 8"},
        {"E F G d",
         "AB\x1b[EC\x1b[2;5HD\x1b[FE\x1b[10GF\x1b[3dG",
         {{1, 0, {'C', 7}}, {1, 4, {'D', 7}}, {0, 0, {'E', 7}}, {0, 9, {'F', 7}}, {2, 10, {'G', 7}}},
         "ansilove does not know these finals and shows them"},
        {"X erases in the current colour",
         "ABCDE\x1b[4D\x1b[44m\x1b[2XZ",
         {{0, 1, {'Z', 0x17}}, {0, 2, {' ', 0x17}}, {0, 3, {'D', 7}}},
         "ansilove does not know X"},
        {"@ inserts and P deletes characters",
         "ABCDE\x1b[4D\x1b[2@x\x1b[2Py",
         {{0, 1, {'x', 7}}, {0, 2, {'y', 7}}, {0, 3, {'D', 7}}, {0, 4, {'E', 7}}, {0, 5, {' ', 7}}},
         "ansilove does not know @ and P"},
        {"L inserts and M deletes lines",
         "A\nB\nC\x1b[2;1H\x1b[LX\x1b[1;1H\x1b[MY",
         {{0, 0, {'Y', 7}}, {1, 0, {'B', 7}}, {2, 0, {'C', 7}}, {3, 0, {' ', 7}}},
         "ansilove does not know L and M"},
        {"S scrolls the screen up",
         "A\nB\x1b[SC",
         {{0, 0, {'B', 7}}, {1, 0, {' ', 7}}, {1, 1, {'C', 7}}},
         "ansilove does not know S"},
        {"T scrolls the screen down",
         "A\nB\x1b[TC",
         {{0, 0, {' ', 7}}, {1, 0, {'A', 7}}, {1, 1, {'C', 7}}, {2, 0, {'B', 7}}},
         "ansilove does not know T"},
        {"an unknown final goes with its sequence",
         "\x1b[5ZQR",
         {{0, 0, {'Q', 7}}, {0, 1, {'R', 7}}},
         "ansilove shows the bytes of a sequence it does not know"},
        {"bold twice stays bold",
         "\x1b[1;37m\x1b[1mA",
         {{0, 0, {'A', 0x0F}}},
         "ansilove adds 8 to a colour already bright, past its palette"},
        {"22, 25, 39 and 49 undo bold, blink and the colours",
         "\x1b[1;5;31;44m\x1b[22;25mA\x1b[39;49mB",
         {{0, 0, {'A', 0x14}}, {0, 1, {'B', 0x07}}},
         "ansilove ignores them"},
        {"bright colours 90-97 and 100-107", "\x1b[91;104mB", {{0, 0, {'B', 0x9C}}}, "ansilove ignores them"},
        // 196 is FF0000h, nearer to red AA0000h than to bright red FF5555h; without
        // bright backgrounds, bright yellow FFFF55h is nearest to light grey.
        {"38;5;n, 48;5;n and 24-bit colours",
         "\x1b[38;5;9;48;5;4mA\x1b[38;5;196mB\x1b[38;2;0;0;170;48;2;255;255;85mC",
         {{0, 0, {'A', 0x1C}}, {0, 1, {'B', 0x14}}, {0, 2, {'C', 0x71}}},
         "ansilove reads the 5 of 38;5 as blink"},
    };
}

TEST(ArtReaderTest, SequencesAndControlCharacters) {
    for (const SequenceCase& c : sequence_cases()) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.format, format_ansi_art);
        // Stops at the first case that cannot be read, as cells of an unread image would only add
        // misleading failures. The trace names the case.
        ASSERT_TRUE(d.read) << d.error;
        // Cells that are not listed are not checked, so a row that must leave something blank
        // lists that cell as a space with attribute 07h.
        for (const Expected& e : c.cells)
            EXPECT_EQ(as_int(d.image.at(e.row, e.col)), as_int(e.cell))
                << "row " << e.row << " column " << e.col;
    }
}

// UTF-8 text is played as a terminal shows it.
TEST(ArtReaderTest, Utf8TextFollowsATerminal) {
    // Each case holds E2 96 88, the UTF-8 full block, which makes Guess choose UTF-8 and takes up
    // one cell. In the first case CR goes back and X replaces the block, then TAB moves from
    // column 1 to the stop at 8. In CP437 art CR does nothing and TAB adds eight columns. After a
    // full row CR LF leads to row 1 here, not to row 2.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Expected> cells;
    } cases[] = {
        {"CR returns, TAB goes to the next stop",
         "\xe2\x96\x88"
         "BC\rX\tY",
         {{0, 0, {'X', 7}}, {0, 1, {'B', 7}}, {0, 8, {'Y', 7}}}},
        {"a full row, then CR LF, ends only that row",
         std::string(79, 'x') + "\xe2\x96\x88\r\nA",
         {{0, 79, {0xDB, 7}}, {1, 0, {'A', 7}}}},
        {"K and J erase",
         "\xe2\x96\x88"
         "BCD\x1b[2D\x1b[44m\x1b[K\nxyz\x1b[2D\x1b[1K\x1b[1;1H\x1b[J",
         {{0, 0, {' ', 0x17}}, {0, 79, {' ', 0x17}}, {1, 1, {' ', 7}}, {1, 2, {' ', 7}}}},
        {"ESC[m resets", "\xe2\x96\x88\x1b[1;31m\x1b[mA", {{0, 1, {'A', 7}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.format, format_utf8_ansi);
        for (const Expected& e : c.cells)
            EXPECT_EQ(as_int(d.image.at(e.row, e.col)), as_int(e.cell))
                << "row " << e.row << " column " << e.col;
    }
}

TEST(ArtReaderTest, ByteSequences) {
    // A full page as character and attribute pairs, 4000 bytes in all. The letters run through the
    // alphabet so that a shift by one cell would show: cell 1999 has letter 1999 % 26 = 23, an x.
    const std::string bin_page = [] {
        std::string cells;
        // The braces make a string of these two bytes. With parentheses the first number would be
        // a repeat count.
        for (int i = 0; i < 2000; ++i) cells += std::string{static_cast<char>('a' + i % 26), 0x1E};
        return cells;
    }();
    // The positions follow from the width. At 80 columns 2100 characters fill 26 rows and 20
    // cells, so E lands at row 26, column 20. With a SAUCE width of 100 the row wraps after 100
    // characters but the page keeps 80 of them, so W is at row 1, column 0.
    const struct {
        const char* what;
        std::string bytes;
        FileFormat format;
        std::vector<Expected> cells;
    } cases[] = {
        // Files MORVEX used to refuse as not valid compressed files.
        {"starts with ESC[0m", "\x1b[0mA", format_ansi_art, {{0, 0, {'A', 0x07}}}},
        {"starts with ESC[40m", "\x1b[40;31mA", format_ansi_art, {{0, 0, {'A', 0x04}}}},
        {"starts with ESC[2J", "\x1b[2JAB", format_ansi_art, {{0, 0, {'A', 0x07}}, {0, 1, {'B', 0x07}}}},
        {"plain text", "hi\r\nyou", format_ansi_art, {{0, 1, {'i', 0x07}}, {1, 0, {'y', 0x07}}}},
        {"a page of BIN with SAUCE",
         bin_page + sauce_bytes(SauceDataType::binary_text, 40, 0, 0),
         format_bin,
         {{0, 0, {'a', 0x1E}}, {24, 79, {'a' + 1999 % 26, 0x1E}}}},
        // Garblings of the ANSI colour reader, now right.
        {"the byte after m is no cell",
         "\x1b[0;31mA\x1b[5CB",
         format_ansi_art,
         {{0, 0, {'A', 0x04}}, {0, 1, {' ', 0x07}}, {0, 6, {'B', 0x04}}}},
        {"a cursor move is not colour", "\x1b[0;37m\x1b[2;5HX", format_ansi_art, {{1, 4, {'X', 0x07}}}},
        {"colours replace each other",
         "\x1b[0;31mR\x1b[32mG",
         format_ansi_art,
         {{0, 0, {'R', 0x04}}, {0, 1, {'G', 0x02}}}},
        {"ESC[0m is light grey on black",
         "\x1b[0;1;44;31mA\x1b[0mB",
         format_ansi_art,
         {{0, 0, {'A', 0x1C}}, {0, 1, {'B', 0x07}}}},
        {"CR, LF, TAB and 1Ah",
         "A\tB\r\nC\x1a"
         "D",
         format_ansi_art,
         {{0, 0, {'A', 7}}, {0, 9, {'B', 7}}, {1, 0, {'C', 7}}, {1, 1, {' ', 7}}}},
        {"the SAUCE record is no text",
         "\x1b[0;31mAB" + ansi_sauce(80),
         format_ansi_art,
         {{0, 1, {'B', 0x04}}, {0, 2, {' ', 0x07}}, {1, 0, {' ', 0x07}}}},
        {"nothing past 1999 bytes is dropped",
         std::string(2100, 'x') + "END",
         format_ansi_art,
         {{26, 19, {'x', 7}}, {26, 20, {'E', 7}}}},
        {"autowrap at a narrower SAUCE width",
         std::string(40, 'x') + "W" + ansi_sauce(40),
         format_ansi_art,
         {{1, 0, {'W', 7}}, {0, 40, {' ', 7}}}},
        {"wider art is cropped",
         std::string(100, 'x') + "W" + ansi_sauce(100),
         format_ansi_art,
         {{0, 79, {'x', 7}}, {1, 0, {'W', 7}}}},
        {"UTF-8: CP437 glyphs, look-alikes and '?'",
         "\x1b[31m\xe2\x96\x88\xe2\x94\x80\xe2\x80\x98\xe2\x82\xac",
         format_utf8_ansi,
         {{0, 0, {0xDB, 4}}, {0, 1, {0xC4, 4}}, {0, 2, {'\'', 4}}, {0, 3, {'?', 4}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.format, c.format);
        ASSERT_TRUE(d.read) << d.error;
        for (const Expected& e : c.cells)
            EXPECT_EQ(as_int(d.image.at(e.row, e.col)), as_int(e.cell))
                << "row " << e.row << " column " << e.col;
    }
}

}  // namespace

namespace {

// Width and height are stored low byte first, so 100 columns are 64h 00h. Bytes are added one at a
// time because many of them are zero, which would end a C string. In the flags 01h announces a
// palette, 02h a font, 04h packed cells and 08h bright backgrounds instead of blink. The data must
// follow in that order.
std::string xbin_header(int width, int height, uint8_t flags, int font_size = 16) {
    std::string h = "XBIN\x1a";
    h += static_cast<char>(width & 0xFF);
    h += static_cast<char>(width >> 8);
    h += static_cast<char>(height & 0xFF);
    h += static_cast<char>(height >> 8);
    h += static_cast<char>(font_size);
    h += static_cast<char>(flags);
    return h;
}

TEST(ArtReaderTest, XBinAndBin) {
    // A palette that swaps colours 1 and 4 (blue and red): 6-bit components. The
    // attributes become the colours the palette shows, here the PC's own.
    std::string palette;
    // Each entry is red, green and blue, scaled from 0-255 to 0-63: AAh is 170 * 63 / 255 = 42.
    // With entries 1 and 4 exchanged, a cell stored as 14h shows blue on red, so its attribute on
    // the page must be 41h.
    for (int i = 0; i < 16; ++i) {
        const uint32_t rgb = vga_rgb(i == 1 ? 4 : i == 4 ? 1 : i);
        for (int shift : {16, 8, 0}) palette += static_cast<char>((rgb >> shift & 0xFF) * 63 / 255);
    }
    // Sixteen bytes for each of 256 glyphs, which the reader has to step over to reach the cells.
    // Read as cells they would show up as AAh.
    const std::string font(16 * 256, '\xAA');
    // Packed: two literal pairs, a character run over three attributes, an attribute
    // run over two characters, and one pair repeated four times.
    const std::string packed = std::string(
                                   "\x01"
                                   "A\x07"
                                   "B\x1e") +
                               "\x42"
                               "C\x01\x02\x03" +
                               "\x81\x4f"
                               "DE" +
                               "\xc3"
                               "F\x70";
    // In packed data the top two bits of a count byte choose the kind of run and the low six hold
    // the length less one: 42h is one character with three attributes, C3h one pair four times.
    // The four runs give 2 + 3 + 2 + 4 = 11 cells, so the twelfth of the 4 x 3 image stays blank.
    // Unpacked sizes work the same way: 160 bytes are 80 cells, two rows at 40 columns.
    const struct {
        const char* what;
        std::string bytes;
        FileFormat format;
        std::vector<Expected> cells;
        // Whether the image asks for bright backgrounds. For XBin it comes from flag 08h, for BIN
        // from the SAUCE flags.
        bool ice;
    } cases[] = {
        {"uncompressed XBin with palette and font",
         xbin_header(2, 2, 0x03) + palette + font +
             "a\x14"
             "b\x41"
             "c\x07"
             "d\x07",
         format_xbin,
         {{0, 0, {'a', 0x41}}, {0, 1, {'b', 0x14}}, {1, 1, {'d', 0x07}}, {0, 2, {' ', 0x07}}},
         false},
        {"compressed XBin, non-blink",
         xbin_header(4, 3, 0x0C) + packed,
         format_xbin,
         {{0, 0, {'A', 0x07}},
          {0, 1, {'B', 0x1E}},
          {0, 2, {'C', 0x01}},
          {0, 3, {'C', 0x02}},
          {1, 0, {'C', 0x03}},
          {1, 1, {'D', 0x4F}},
          {1, 2, {'E', 0x4F}},
          {1, 3, {'F', 0x70}},
          {2, 2, {'F', 0x70}},
          {2, 3, {' ', 0x07}}},
         true},
        {"XBin wider than the page is cropped",
         xbin_header(100, 1, 0) + std::string(200, '\x1f'),
         format_xbin,
         {{0, 79, {0x1F, 0x1F}}, {1, 0, {' ', 0x07}}},
         false},
        {"BIN 40 wide from SAUCE",
         std::string(160, '\x41') + sauce_bytes(SauceDataType::binary_text, 20, 0, 0),
         format_bin,
         {{0, 39, {'A', 0x41}}, {0, 40, {' ', 0x07}}, {1, 39, {'A', 0x41}}, {2, 0, {' ', 0x07}}},
         false},
        {"BIN 160 wide from SAUCE, cropped",
         std::string(640, '\x42') + sauce_bytes(SauceDataType::binary_text, 80, 0, 0, 1),
         format_bin,
         {{0, 79, {'B', 0x42}}, {1, 79, {'B', 0x42}}, {2, 0, {' ', 0x07}}},
         true},
        {"BIN of 80-column rows without SAUCE",
         std::string(160 * 30, '\x03'),
         format_bin,
         {{29, 79, {3, 3}}, {30, 0, {' ', 7}}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Decoded d = decode(c.bytes);
        EXPECT_EQ(d.format, c.format);
        ASSERT_TRUE(d.read) << d.error;
        EXPECT_EQ(d.image.ice, c.ice);
        for (const Expected& e : c.cells)
            EXPECT_EQ(as_int(d.image.at(e.row, e.col)), as_int(e.cell))
                << "row " << e.row << " column " << e.col;
    }
}

TEST(ArtReaderTest, BadXBinIsRefusedWithAReason) {
    // Three ways to be refused: no width, 13 bytes where a palette needs 48, and 7 bytes where a
    // font needs 4096. The signature alone decides the format, so each of them is still guessed as
    // XBin and the reader gives the reason.
    for (const std::string& bytes : {xbin_header(0, 5, 0), xbin_header(4, 4, 0x01) + "short palette",
                                     xbin_header(4, 4, 0x02) + "no font"}) {
        const Decoded d = decode(bytes);
        EXPECT_EQ(d.format, format_xbin);
        EXPECT_FALSE(d.read);
        EXPECT_NE(d.error.find("Not a valid XBin file"), std::string::npos) << d.error;
    }
}

TEST(ArtReaderTest, ForFortyColumnPagesArtIsCroppedAtForty) {
    // The x's fill columns 0 to 78 and Y column 79, so Z is the first character to wrap. Cropping
    // at 40 must not move the wrap, or Z would not be at the start of row 1.
    const Decoded d = decode(std::string(79, 'x') + "YZ", 40);
    EXPECT_EQ(d.image.width, 40);
    EXPECT_EQ(as_int(d.image.at(0, 39)), as_int(Cell{'x', 7}));
    EXPECT_EQ(as_int(d.image.at(0, 40)), as_int(Cell{' ', 7}));  // never written
    EXPECT_EQ(as_int(d.image.at(1, 0)), as_int(Cell{'Z', 7}));   // wrapped at 80, not 40
}

// The same picture in CP437 and in UTF-8 (every glyph of the code page but the ones
// the driver acts on, in changing colours) makes the same page.
TEST(ArtReaderTest, CP437AndUtf8MakeTheSamePage) {
    // Both strings are built side by side from the same codes, so any cell that differs later
    // comes from the readers and not from the picture.
    std::string cp437, utf8;
    // Encodes up to three bytes, enough for code points below 10000h: 2588h becomes E2 96 88.
    auto add_utf8 = [&](char32_t c) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    // FFh shows as a blank, as the space does, so only the space can come back.
    for (int code = 1; code < 255; ++code) {
        if (code == 9 || code == 10 || code == 13 || code == 26 || code == 27) continue;
        // A new colour every sixteen codes, going round the eight: code 17 gives 31, code 129
        // gives 30 again. None of the codes skipped above leaves 1 when divided by 16, so no
        // change of colour is lost.
        if (code % 16 == 1) {
            const std::string sgr = "\x1b[" + std::to_string(30 + code / 16 % 8) + "m";
            cp437 += sgr;
            utf8 += sgr;
        }
        cp437 += static_cast<char>(code);
        add_utf8(cp437_to_unicode(static_cast<uint8_t>(code)));
    }
    const Decoded a = decode(cp437), b = decode(utf8);
    EXPECT_EQ(a.format, format_ansi_art);
    EXPECT_EQ(b.format, format_utf8_ansi);
    // Compares the whole first screen, blanks included. The 249 glyphs fill three rows and nine
    // cells, so a character lost or doubled in one form would shift all that follows it.
    for (int row = 0; row < page_rows; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(as_int(a.image.at(row, col)), as_int(b.image.at(row, col))) << row << " " << col;
}

// The real UTF-8 file against its own CP437 form.
TEST(ArtReaderTest, RealUtf8FileMatchesItsCP437Form) {
    std::ifstream in(MORVEX_SOURCE_DIR "/tests/files/art/durdraw__file_id.utf8.ans", std::ios::binary);
    const std::string utf8((std::istreambuf_iterator<char>(in)), {});
    std::string cp437;
    for (size_t i = 0; i < utf8.size();) {
        const uint8_t b = utf8[i];
        // The lead byte tells how many bytes follow: none below 80h, one below E0h, two below F0h,
        // otherwise three. The file must be well-formed UTF-8, as the bytes that follow are taken
        // without a check.
        const int more = b < 0x80 ? 0 : b < 0xE0 ? 1 : b < 0xF0 ? 2 : 3;
        // The mask keeps the payload bits of the lead byte: 1Fh, 0Fh or 07h for one, two or three
        // following bytes. E2h gives 2, and 96h and 88h then bring it to 2588h.
        char32_t c = more == 0 ? b : b & (0x3F >> more);
        for (int k = 1; k <= more; ++k) c = c << 6 | (utf8[i + k] & 0x3F);
        i += 1 + more;
        // ASCII goes through unchanged so that escape sequences and line ends survive. A character
        // with no CP437 code gives a negative number and ends the test with its code point, since
        // the two pages could not match.
        const int code = c < 0x80 ? static_cast<int>(c) : cp437_from_unicode(c);
        ASSERT_GE(code, 0) << "U+" << std::hex << static_cast<int>(c);
        cp437 += static_cast<char>(code);
    }
    const Decoded a = decode(cp437), b = decode(utf8);
    EXPECT_EQ(b.format, format_utf8_ansi);
    // Guards against an empty result: if the file could not be opened, both images would be blank
    // and the cell comparison would pass.
    EXPECT_GT(b.image.rows, 10);
    for (int row = 0; row < page_rows; ++row)
        for (int col = 0; col < 80; ++col)
            ASSERT_EQ(as_int(a.image.at(row, col)), as_int(b.image.at(row, col))) << row << " " << col;
}

// Each row names itself, so a test can tell from a few cells which row of the art it sees. The
// line end after the last row must not count as a row more: 171 rows load as a height of 171.
std::string tall_art(int rows) {
    std::string art;
    for (int row = 0; row < rows; ++row) art += "row " + std::to_string(row) + "\r\n";
    return art;
}

// Small fixtures of each driver feature, against ansilove too. `known` lists the cells
// ansilove draws otherwise, for the reasons beside them.
TEST_F(ArtImportTest, SmallFixturesMatchAnsilove) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    using Cells = std::vector<std::pair<int, int>>;
    const struct {
        const char* what;
        std::string bytes;
        bool ice;
        // Row and column pairs that must differ. A cell listed here that ansilove draws alike
        // fails the test just as an unexpected difference does.
        Cells known;
    } cases[] = {
        {"colours replace each other", "\x1b[0;31mR\x1b[32mG\x1b[1;44mB\x1b[0mW\r\n", false, {}},
        {"cursor moves", "\x1b[3;3fA\x1b[2AB\x1b[3BC\x1b[10DD\x1b[HE\x1b[5CF\r\n\r\n\r\n\r\n", false, {}},
        {"save and restore", "\x1b[5;5H\x1b[sA\x1b[HB\x1b[uC\r\n", false, {}},
        {"line ends and tabs", "A\tB\r\nC\r\n\tD\r\n", false, {}},
        {"autowrap", std::string(80, 'x') + "W\r\n", false, {}},
        // ansilove does not know the bright colours 90-97 and 100-107.
        {"bright colours", "\x1b[91mA\x1b[94;103mB\x1b[0;5;37mC\r\n", true, {{0, 0}, {0, 1}}},
        {"reverse", "\x1b[0;33;44;7mR\x1b[27mN\r\n", false, {}},
        {"24-bit colours of VGA values", "\x1b[1;170;0;0tR\x1b[0;0;0;170tB\r\n", false, {}},
        {"skipped sequences", "\x1b[?7h\x1b[=5hA\x1b[2;3hB\r\n", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("SMALL.ANS", c.bytes);
        // These bytes have no SAUCE record to ask for bright backgrounds, so the case sets them
        // itself and gives ansilove the same choice. Both sides then read the top attribute bit
        // alike.
        editor.bright_backgrounds = c.ice ? 1 : 0;
        load_guessing("SMALL.ANS");
        ASSERT_EQ(page_record(0).file_format, format_ansi_art);
        save_normal("SAVED.BIN");
        int compared = 0;
        // Compares the lists in order as well as in content, so known cells must be written row by
        // row, left to right.
        EXPECT_EQ(oracle_differences("SMALL.ANS", "SAVED.BIN", c.ice, &compared), c.known);
        // An empty list of differences means nothing if no cell was looked at.
        EXPECT_GT(compared, 0);
    }
}

// Every row of the sequence table against ansilove: the same picture, or a different
// one where the row says MORVEX departs.
TEST_F(ArtImportTest, SequenceTableIsWhatAnsiloveDraws) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    for (const SequenceCase& c : sequence_cases()) {
        SCOPED_TRACE(c.what);
        write_file("ROW.ANS", c.bytes);
        // Each row of the table starts from a reset program and a newly installed console, because
        // a row that opens no box leaves the Space queued below unread.
        reset_program_state();
        console = &install_scripted_console();
        load_guessing("ROW.ANS");
        ASSERT_EQ(page_record(0).file_format, format_ansi_art);
        std::filesystem::remove("SAVED.BIN");
        console->keys("Space");  // past the box about colours past the 16, for the rows that have them
        save_as("SAVED.BIN", format_bin);
        int compared = 0;
        const auto different = oracle_differences("ROW.ANS", "SAVED.BIN", c.ice, &compared);
        EXPECT_GT(compared, 0);
        // A row marked as departing has to differ. If ansilove comes to draw it the same way, this
        // fails and the reason in the table has to go.
        if (c.departs)
            EXPECT_FALSE(different.empty()) << "ansilove draws this as MORVEX does now";
        else if (!different.empty())
            ADD_FAILURE() << different.size() << " cells differ, the first at row " << different[0].first
                          << " column " << different[0].second;
    }
}

// The other programs' layouts, each converted from the same rows of a BIN: read
// through Guess and saved, each must render in ansilove as the original file does
// (ansilove does not read Avatar, so that one must make the page the BIN makes).
TEST_F(ArtImportTest, OtherLayoutsMatchAnsilove) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    const struct {
        const char* file;
        FileFormat format;
    } cases[] = {
        {"converted_bs-alove.adf", format_adf},    {"converted_bs-alove.idf", format_idf},
        {"converted_bs-alove.tnd", format_tundra}, {"converted_bs-alove.pcb", format_pcboard},
        {"converted_bs-alove.avt", format_avatar},
    };
    std::filesystem::copy_file(MORVEX_SOURCE_DIR "/tests/files/art/ansilove__tests_bs-alove.bin",
                               "SOURCE.BIN");
    console->keys("Space");  // the notice about rows left out
    load_guessing("SOURCE.BIN");
    // Copied before the loop because each load below replaces page 0. The BIN has 59 rows, and
    // these 2000 cells are its first 25, the part the converted files are compared on.
    std::vector<Cell> source;
    for (int i = 0; i < 2000; ++i) source.push_back(page_cell(i));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::filesystem::copy_file(std::string(MORVEX_SOURCE_DIR "/tests/files/art/") + c.file, c.file);
        load_guessing(c.file);
        ASSERT_EQ(page_record(0).file_format, c.format);
        // Compares with the cells kept from the BIN and goes on to the next case without saving,
        // as there is no ansilove picture to set against it.
        if (c.format == format_avatar) {
            // Counts matches so that a misread file gives one failure with a number instead of up
            // to 2000.
            int same = 0;
            for (int i = 0; i < 2000; ++i) same += as_int(page_cell(i)) == as_int(source[i]);
            EXPECT_EQ(same, 2000);
            continue;
        }
        save_normal("SAVED.BIN");
        int compared = 0;
        EXPECT_EQ(oracle_differences(c.file, "SAVED.BIN", false, &compared),
                  (std::vector<std::pair<int, int>>{}));
        // The full screen of 25 rows of 80 must have been compared, so a short render cannot pass.
        EXPECT_EQ(compared, 2000);
    }
}

// Small XBin and BIN fixtures against ansilove: packed cells with a palette, and binary
// text 40 columns wide by its SAUCE record.
TEST_F(ArtImportTest, SmallBinaryFixturesMatchAnsilove) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    // The PC's own colours, so the reader has a palette to step over and interpret but every
    // attribute must come out as stored.
    std::string vga_palette;
    for (int i = 0; i < 16; ++i)
        for (int shift : {16, 8, 0})
            vga_palette += static_cast<char>((vga_rgb(i) >> shift & 0xFF) * 63 / 255);
    std::string bin40;
    // Forty columns by thirty rows, with four shading characters in turn. The attribute stays
    // below 80h, which keeps the top bit clear, so blink or bright background plays no part in the
    // comparison.
    for (int i = 0; i < 40 * 30; ++i)
        bin40 += std::string{static_cast<char>(0xB0 + i % 4), static_cast<char>(i % 128)};
    const struct {
        const char* name;
        std::string bytes;
        FileFormat format;
        // Given to the script as the width to compare. The narrow BIN fills 40 columns, and the
        // rest of the page is not part of the original.
        int columns;
    } cases[] = {
        {"PACKED.XB",
         xbin_header(4, 3, 0x05) + vga_palette +
             "\x01"
             "A\x07"
             "B\x1e"
             "\x42"
             "C\x01\x02\x03"
             "\x81\x4f"
             "DE"
             "\xc3"
             "F\x70",
         format_xbin, 80},
        {"NARROW.BIN", bin40 + sauce_bytes(SauceDataType::binary_text, 20, 0, 0), format_bin, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        write_file(c.name, c.bytes);
        load_guessing(c.name);
        ASSERT_EQ(page_record(0).file_format, c.format);
        std::filesystem::remove("SAVED.BIN");
        save_as("SAVED.BIN", format_bin);
        int compared = 0;
        EXPECT_EQ(oracle_differences(c.name, "SAVED.BIN", false, &compared, c.columns),
                  (std::vector<std::pair<int, int>>{}));
        EXPECT_GT(compared, 0);
    }
}

// A tall piece loads whole onto one page, a canvas as tall as the art; the other
// pages stay as they were, and nothing is said to be left out.
TEST_F(ArtImportTest, ATallPieceLoadsWholeOntoOnePage) {
    write_file("TALL.ANS", tall_art(171));
    // Copied before the load so that the check at the end can tell whether the art ran over onto
    // the next page.
    const Cell page_1 = fixture_page(1)[0];
    char name[] = "TALL.ANS";
    char* names[] = {name};
    // Goes in the way a file named on the command line does, not through the page's own load
    // command. The names are writable arrays because the call takes them in the form main receives
    // them.
    run([&] { load_command_line_files(1, names); });
    const PageSize size = document_page_size(0);
    EXPECT_TRUE(size.canvas);
    EXPECT_EQ(size.width, 80);
    EXPECT_EQ(size.height, 171);
    // The first row, the first row below a 25-row screen, one far down and the last.
    for (int row : {0, 25, 120, 170}) {
        const std::string first = "row " + std::to_string(row);
        std::string shown;
        // page_cell takes the column first and the row second, the other way round from
        // ArtImage::at.
        for (size_t i = 0; i < first.size(); ++i)
            shown += static_cast<char>(page_cell(static_cast<int>(i), row).ch);
        EXPECT_EQ(shown, first);
    }
    EXPECT_FALSE(some_frame_shows(*console, "left out"));
    EXPECT_EQ(as_int(fixture_page(1)[0]), as_int(page_1));
    EXPECT_EQ(page_record(0).file_format, format_ansi_art);
}

// A tall piece drawn on at row 120 through the keys and through the mouse, a stroke
// undone, then saved as ANSI art and as XBin: ansilove draws every row of each save as
// it draws the original, but for the cells drawn.
TEST_F(ArtImportTest, ATallPieceDrawnOnBelowItsFirstScreenSavesWhole) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
    std::filesystem::copy_file(
        MORVEX_SOURCE_DIR "/tests/files/art/mkrueger_icy_tools__crates_icy_draw_doc_LO-LES4.ANS", "LES4.ANS");
    load_guessing("LES4.ANS");
    // The strokes below are made at rows 118 to 120, so a piece loaded only in part has to stop
    // the test here.
    ASSERT_GE(document_page_size(0).height, 130);
    editor.symbol = 0xDB;
    editor.colour = 0x0C;
    editor.cursor_x = 10;
    editor.cursor_y = 120;
    // Draws at column 10, steps right and draws at column 11 of row 120, the first two of the
    // cells expected at the end.
    console->keys("Space Right Space");
    run_editor();
    // The view follows the cursor (rows 96 to 120 on the screen of 25 rows): a drag lands
    // on the canvas rows the screen shows.
    const auto drag = [&](int col, int row) {
        // Turns a place on the canvas into one on the screen: with the view starting at row 96,
        // canvas row 119 is screen row 23. The origin is asked for at each drag, since the editor
        // may have scrolled in between.
        const std::string from =
            std::to_string(col - view_origin().col) + "," + std::to_string(row - view_origin().row);
        const std::string to =
            std::to_string(col + 1 - view_origin().col) + "," + std::to_string(row - view_origin().row);
        console->keys("Click:" + from + " Drag:" + to + " Release:" + to);
        run_editor();
    };
    drag(30, 119);
    // Makes sure the stroke was drawn before it is undone. Otherwise a drag that did nothing would
    // make the undo look right.
    ASSERT_EQ(page_cell(31, 119).ch, 0xDB);
    console->keys("Ctrl-Z");
    run_editor();
    drag(40, 118);
    // Row first, in the order the script lists differences, because the lists are compared as they
    // stand. The undone stroke on row 119 is left out, so a cell of it that survived would show up
    // as a difference.
    const std::vector<std::pair<int, int>> drawn = {{118, 40}, {118, 41}, {120, 10}, {120, 11}};
    for (const auto& [row, col] : drawn) ASSERT_EQ(page_cell(col, row).ch, 0xDB) << row << " " << col;

    for (const auto& [name, format] :
         {std::pair{"OUT.ANS", format_ansi_art}, std::pair{"OUT.XB", format_xbin}}) {
        save_as(name, format);
        int compared = 0;
        // The saves have names of their own, which leaves LES4.ANS as the untouched original for
        // both comparisons.
        std::vector<std::pair<int, int>> differ =
            oracle_differences("LES4.ANS", name, false, &compared, 80, true, true);
        EXPECT_GE(compared, 80 * 130) << name;
        // Exactly these four cells: an edit lost in saving fails just as a damaged cell elsewhere
        // does.
        EXPECT_EQ(differ, drawn) << name;
    }
}

// A canvas saves only in a layout that holds it whole: the text-mode layouts refuse it
// with the size and the layouts that can, and ANSI art writes every row back.
TEST_F(ArtImportTest, ACanvasSavesWholeOrIsRefused) {
    write_file("TALL.ANS", tall_art(31));
    load_guessing("TALL.ANS");
    ASSERT_EQ(document_page_size(0).height, 31);
    page_record(0).file_name = "TALL.SCN";
    page_record(0).file_format = format_normal;
    // Queued before the save, because the box with the refusal waits for a key while the save
    // runs.
    console->keys("Space");
    run([] { save_page(); });
    EXPECT_TRUE(some_frame_shows(*console, "The page is 80 x 31: save it as"));
    EXPECT_TRUE(some_frame_shows(*console, "ANSI art, XBin, BIN or UTF-8 ANSI"));
    // The refusal must come before anything is written, so not even an empty file is left behind.
    EXPECT_FALSE(std::filesystem::exists("TALL.SCN"));

    // The same page is saved again without a new load, which shows that the refused save left all
    // its rows in place.
    page_record(0).file_name = "BACK.ANS";
    page_record(0).file_format = format_ansi_art;
    run([] { save_page(); });
    // Starts afresh so that the rows checked below come from the saved file and not from the page
    // still in memory.
    reset_program_state();
    console = &install_scripted_console();
    load_guessing("BACK.ANS");
    EXPECT_EQ(document_page_size(0).height, 31);
    // The last row reads "row 30": r in column 0 and 3 in column 4.
    EXPECT_EQ(page_cell(0, 30).ch, 'r');
    EXPECT_EQ(page_cell(4, 30).ch, '3');
}

TEST_F(ArtImportTest, BadArtShowsWhyAndChangesNothing) {
    write_file("BAD.XB", xbin_header(0, 0, 0));
    // Fills the page with a cell the file could not produce, so that a load that cleared or wrote
    // it before failing would show.
    for (int i = 0; i < 2000; ++i) fixture_cell(i) = Cell{'Q', 0x11};
    console->keys("Space");
    load_guessing("BAD.XB");
    EXPECT_TRUE(some_frame_shows(*console, "Not a valid XBin file"));
    EXPECT_EQ(as_int(page_cell(0)), as_int(Cell{'Q', 0x11}));
    // The record takes on a format only when a load succeeds, so after a failure the next load
    // guesses again.
    EXPECT_EQ(page_record(0).file_format, format_guess);
    EXPECT_FALSE(page_record(0).sauce.present);
}

TEST_F(ArtImportTest, SauceIsKeptWithThePageAndShownByTheInformationPanel) {
    write_file("S.ANS", "\x1b[0mHi" + ansi_sauce(80, sauce_flag_ice));
    load_guessing("S.ANS");
    ASSERT_TRUE(page_record(0).sauce.present);
    EXPECT_EQ(page_record(0).sauce.title, "Fixture");
    EXPECT_NE(editor.bright_backgrounds, 0);
    // Forgets the frames drawn so far, so the searches below look at the information panel and not
    // at screens from the load. The Space queued next closes the panel.
    console->frames.clear();
    console->keys("Space");
    run([] { show_information(); });
    EXPECT_TRUE(some_frame_shows(*console, "Title : Fixture"));
    EXPECT_TRUE(some_frame_shows(*console, "ANSI art, 80 x 25, iCE colours"));
    // The fixture's record names no font, and then the panel leaves the line out instead of
    // showing it empty.
    EXPECT_FALSE(some_frame_shows(*console, "Font  :"));
    // A record that names its font shows it.
    SauceInfo amiga = page_record(0).sauce;
    // Set on a copy of the loaded record, so the page's own record changes only through the load
    // of the new file. This name makes the panel give ISO 8859-1 for the terminal, where the XBin
    // font further down gives CP437.
    amiga.font = "Amiga Topaz 1+";
    std::vector<uint8_t> record;
    sauce_append(amiga, record);
    write_file("A.ANS", "\x1b[0mHi" + std::string(record.begin(), record.end()));
    load_guessing("A.ANS");
    console->frames.clear();
    console->keys("Space");
    run([] { show_information(); });
    EXPECT_TRUE(some_frame_shows(*console, "Font  : Amiga Topaz 1+; the terminal shows ISO 8859-1"));
    // An XBin with a font of its own and no record.
    write_file("F.XB", xbin_header(2, 1, 0x02) + std::string(4096, '\x18') + "A\x07B\x07");
    load_guessing("F.XB");
    console->frames.clear();
    console->keys("Space");
    run([] { show_information(); });
    EXPECT_TRUE(some_frame_shows(*console, "Font  : its own; the terminal shows CP437 glyphs"));

    // A page of MORVEX's own layout loaded over it has no record of its own.
    write_file("PLAIN.SCN", std::string(4000, '\x07'));
    load_guessing("PLAIN.SCN");
    EXPECT_FALSE(page_record(0).sauce.present);
}

}  // namespace

namespace {

// 'l' on a page set to ANSI colour: MORVEX's own file stays with the ANSI colour
// reader, other programs' art starting with ESC "[0;" goes to the art reader.
TEST_F(ArtImportTest, AnsiColourPageLoadsOtherArtAsArt) {
    const struct {
        const char* what;
        std::string bytes;
        FileFormat format;
        // What must be in the second cell of row 0. It tells the cases apart: with a line end G
        // goes to row 1 and leaves this cell blank, while in the SAUCE case G follows R with the
        // same red.
        Cell cell_1;
    } cases[] = {
        {"MORVEX's own form", "\x1b[0;31mR\x1b[0;32mG", format_ansi, {'G', 0x02}},
        {"art with line ends", "\x1b[0;31mR\r\nG", format_ansi_art, {' ', 0x07}},
        {"art with a second sequence", "\x1b[0;31mR\x1b[32mG", format_ansi_art, {'G', 0x02}},
        {"art with SAUCE", "\x1b[0;31mRG" + ansi_sauce(80), format_ansi_art, {'G', 0x04}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file("PAGE.ANS", c.bytes);
        page_record(0).file_name = "PAGE.ANS";
        // Names the ANSI colour format instead of Guess, so load_guessing does not serve here. It
        // is set again for each case because a load that finds art changes the record to ANSI art.
        page_record(0).file_format = format_ansi;
        run([] { load_page(); });
        EXPECT_EQ(page_record(0).file_format, c.format);
        EXPECT_EQ(as_int(page_cell(0)), as_int(Cell{'R', 0x04}));
        EXPECT_EQ(as_int(page_cell(1)), as_int(c.cell_1));
    }
}

}  // namespace
