// Other programs' art read through Guess: real files from public repositories and
// small byte sequences, checked against ansilove, which renders the original file and
// MORVEX's Normal save of the page it became.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/sauce.hpp"
#include "file_test_support.hpp"
#include "files/formats.hpp"
#include "files/screen_files.hpp"

namespace {

int as_int(Cell cell) { return cell.ch + 256 * cell.attr; }

class ArtImportTest : public FileTest {
protected:
    void load_guessing(const std::string& name) {
        file_names[0] = name;
        file_formats[0] = format_guess;
        run([] { load_page(); });
    }
    void save_normal(const std::string& name) {
        file_names[0] = name;
        file_formats[0] = format_normal;
        run([] { save_page(); });
    }
    static bool have_oracle() {
        return std::system("command -v ansilove >/dev/null 2>&1") == 0 &&
               std::system("/usr/bin/python3 -c 'import PIL' >/dev/null 2>&1") == 0;
    }
    // Renders both files with ansilove; the cells (row, column) whose pixels differ.
    static std::vector<std::pair<int, int>> oracle_differences(const std::string& original,
                                                               const std::string& saved, bool ice,
                                                               int* compared) {
        const std::string command = "/usr/bin/python3 " MORVEX_SOURCE_DIR
                                    "/tests/files/ansilove_compare.py '" +
                                    original + "' '" + saved + "'" + (ice ? " --ice" : "");
        FILE* pipe = popen(command.c_str(), "r");
        std::vector<std::pair<int, int>> cells;
        int different = -1;
        if (!pipe || std::fscanf(pipe, "cells %d\ndifferent %d", compared, &different) != 2) {
            ADD_FAILURE() << "no answer from " << command;
            if (pipe) pclose(pipe);
            return cells;
        }
        for (int row, col; std::fscanf(pipe, "%d %d", &row, &col) == 2;) cells.emplace_back(row, col);
        EXPECT_EQ(pclose(pipe), 0);
        EXPECT_EQ(static_cast<int>(cells.size()), different);
        return cells;
    }
};

TEST_F(ArtImportTest, RealArtMatchesAnsiloveWithinThePage) {
    if (!have_oracle()) GTEST_SKIP() << "ansilove or python3-pil is not installed";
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
        editor.bright_backgrounds = 0;
        console->keys("Space");  // for the notice about rows left out
        load_guessing(c.file);
        EXPECT_EQ(file_formats[0], c.format);
        EXPECT_EQ(editor.bright_backgrounds != 0, c.ice);
        save_normal("SAVED.BIN");
        int compared = 0;
        const auto different = oracle_differences(c.file, "SAVED.BIN", c.ice, &compared);
        EXPECT_EQ(compared, 80 * std::min(c.rows, page_rows));
        for (size_t i = 0; i < different.size() && i < 5; ++i)
            ADD_FAILURE() << "cell row " << different[i].first << " column " << different[i].second
                          << " differs";
    }
}

std::string sauce_bytes(SauceDataType type, uint8_t file_type, int width, int height, uint8_t flags = 0) {
    SauceInfo info;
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

std::string ansi_sauce(int width, uint8_t flags = 0) {
    return sauce_bytes(SauceDataType::character, sauce_file_type::ansi, width, 25, flags);
}

struct Decoded {
    FileFormat format;
    ArtImage image;
    std::string error;
    bool read;
};

// What Guess decides for the bytes, and the art its reader makes of them.
Decoded decode(const std::string& text, int width = 80) {
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    Decoded d{guess_layout(bytes, width), ArtImage{}, "", false};
    SauceInfo sauce;
    if (const FileLayout* layout = find_layout(d.format); layout && layout->read)
        d.read = read_art(*layout, bytes, width, d.image, sauce, d.error);
    return d;
}

struct Expected {
    int row, col;
    Cell cell;
};

TEST(ArtReaderTest, ByteSequences) {
    const std::string bin_page = [] {
        std::string cells;
        for (int i = 0; i < 2000; ++i) cells += std::string{static_cast<char>('a' + i % 26), 0x1E};
        return cells;
    }();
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
         {{0, 0, {'A', 7}}, {0, 8, {'B', 7}}, {1, 0, {'C', 7}}, {1, 1, {' ', 7}}}},
        {"the SAUCE record is no text",
         "\x1b[0;31mAB" + ansi_sauce(80),
         format_ansi_art,
         {{0, 1, {'B', 0x04}}, {0, 2, {' ', 0x07}}, {1, 0, {' ', 0x07}}}},
        {"nothing past 1999 bytes is dropped",
         std::string(2100, 'x') + "END",
         format_ansi_art,
         {{26, 19, {'x', 7}}, {26, 20, {'E', 7}}}},
        // The driver's sequences.
        {"H and f, counts of A B C D",
         "\x1b[3;3fA\x1b[2AB\x1b[3BC\x1b[10DD\x1b[H!",
         format_ansi_art,
         {{2, 2, {'A', 7}}, {0, 3, {'B', 7}}, {3, 4, {'C', 7}}, {3, 0, {'D', 7}}, {0, 0, {'!', 7}}}},
        {"s and u", "\x1b[5;5H\x1b[sA\x1b[HB\x1b[uC", format_ansi_art, {{4, 4, {'C', 7}}, {0, 0, {'B', 7}}}},
        {"J and K blank in the current colour",
         "ABCD\x1b[2D\x1b[44m\x1b[K\r\nxyz\x1b[2D\x1b[1K",
         format_ansi_art,
         {{0, 1, {'B', 7}},
          {0, 2, {' ', 0x17}},
          {0, 79, {' ', 0x17}},
          {1, 1, {' ', 0x17}},
          {1, 2, {'z', 0x17}}}},
        {"2J clears and homes", "junk\x1b[2JA", format_ansi_art, {{0, 0, {'A', 7}}, {0, 1, {' ', 7}}}},
        {"bold, blink, reverse and their undoing",
         "\x1b[1;5;32mA\x1b[7mB\x1b[22;25;27mC",
         format_ansi_art,
         {{0, 0, {'A', 0x8A}}, {0, 1, {'B', 0xA8}}, {0, 2, {'C', 0x02}}}},
        {"39 and 49, bright 90-97 and 100-107",
         "\x1b[31;44m\x1b[39;49mA\x1b[91;104mB",
         format_ansi_art,
         {{0, 0, {'A', 0x07}}, {0, 1, {'B', 0x9C}}}},
        // 196 is FF0000h, nearer to red AA0000h than to bright red FF5555h.
        {"38;5;n, 48;5;n and 24-bit colours",
         "\x1b[38;5;9;48;5;4mA\x1b[38;5;196mB\x1b[38;2;0;0;170;48;2;255;255;85mC",
         format_ansi_art,
         {{0, 0, {'A', 0x1C}}, {0, 1, {'B', 0x14}}, {0, 2, {'C', 0xE1}}}},
        {"private and unknown sequences are skipped whole",
         "\x1b[?7h\x1b[=5h\x1b[1;0;0;0tA\x1b"
         "7B",
         format_ansi_art,
         {{0, 0, {'A', 7}}, {0, 1, {'B', 7}}}},
        {"autowrap after column 80", std::string(80, 'x') + "W", format_ansi_art, {{1, 0, {'W', 7}}}},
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
