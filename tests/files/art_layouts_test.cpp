// The readers of Artworx, iCE Draw, PCBoard, Avatar and TundraDraw art on small byte
// sequences: what Guess decides for them and the cells they give, and the files
// they refuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/formats.hpp"

namespace {

// One cell the reader must give, with row and column counted from 0. A case lists only the cells
// that prove something, and the rest of the image goes unchecked.
struct Expected {
    int row, col;
    Cell cell;
};

// Packs a cell into one number that gtest can compare and print. To read a failure, take the
// character modulo 256 and the attribute as the quotient: 'A' in 1Eh is 65 + 256 * 30 = 7745.
int as_int(Cell cell) { return cell.ch + 256 * cell.attr; }

std::string repeat(size_t count, char byte) { return std::string(count, byte); }

// An ADF with the EGA palette but entries 1 and 4 (blue and red) swapped, a blank
// font, then `cells`.
std::string adf(const std::string& cells) {
    std::string palette;
    for (int i = 0; i < 64; ++i) {
        // Positions 1 and 4 trade colours, so a reader that ignores the palette is caught:
        // attribute 14h in the file must come out as 41h.
        const int e = i == 1 ? 4 : i == 4 ? 1 : i;
        auto part = [&](int hi, int lo) {
            // Bit `hi` weighs 42 and bit `lo` 21, so a component is 0, 21, 42 or 63. For e = 4
            // only bit 2 is set, which gives 42, 0, 0: red.
            return static_cast<char>((e >> hi & 1) * 42 + (e >> lo & 1) * 21);
        };
        palette += {part(2, 5), part(1, 4), part(0, 3)};
    }
    // One byte, 192 of palette and 4096 of font put the first cell at offset 4289.
    return "\x01" + palette + repeat(4096, '\0') + cells;
}

// An IDF 4 columns wide, with `data`, a blank font and the VGA palette.
std::string idf(const std::string& data) {
    std::string palette;
    const int vga[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (const auto& c : vga)
        palette += {static_cast<char>(c[0]), static_cast<char>(c[1]), static_cast<char>(c[2])};
    // "\x04" stands apart because the hex escape would otherwise take the 1 as another digit, and
    // the length 12 is passed because the literal holds NUL bytes. The 03h is the last column,
    // hence four columns.
    return std::string(
               "\x04"
               "1.4\0\0\0\0\x03\0\x01\0",
               12) +
           data + repeat(4096, '\0') + palette;
}

const std::string tundra = "\x18TUNDRA24";

TEST(ArtLayoutsTest, ReadersGiveTheirCells) {
    using namespace std::string_literals;
    // In the IDF case the bytes 01 00 03 00 repeat the next cell three times, so B fills columns 1
    // to 3 and C starts row 1. In the first Avatar case blink turns 1Eh into 9Eh; the position 3,
    // 5 counts from 1 and puts D at row 2, column 4; one up and one left from column 5 then put E
    // at row 1, column 4.
    const struct {
        const char* what;
        std::string bytes;
        FileFormat format;
        // Some entries show what must stay unwritten. PCBoard's tab takes D from column 3 to 11,
        // and the skipped column 3 keeps 07h. In TundraDraw the 04h after command 02h is itself a
        // command code: the white foreground is set but no cell is drawn, so D follows C directly
        // in column 6.
        std::vector<Expected> cells;
    } cases[] = {
        {"ADF: the palette's colours, 80 to a row",
         adf("A\x01"
             "B\x14" +
             repeat(156, ' ') + "C\x4f" + repeat(158, ' ')),
         format_adf,
         {{0, 0, {'A', 0x04}}, {0, 1, {'B', 0x41}}, {1, 0, {'C', 0x1F}}}},
        {"IDF: cells and a run, rows of x2 + 1",
         idf("A\x07"
             "\x01\x00\x03\x00"
             "B\x1e"
             "C\x0f"s),
         format_idf,
         {{0, 0, {'A', 0x07}}, {0, 3, {'B', 0x1E}}, {1, 0, {'C', 0x0F}}}},
        {"PCBoard: @X colours, @CLS@, a lone @ dropped",
         "old@CLS@@X1FA@X0eB@C\tD\nE",
         format_pcboard,
         {{0, 0, {'A', 0x1F}},
          {0, 1, {'B', 0x0E}},
          {0, 2, {'C', 0x0E}},
          {0, 11, {'D', 0x0E}},
          {1, 0, {'E', 0x0E}},
          {0, 3, {' ', 0x07}}}},
        {"PCBoard: CR changes nothing, rows wrap after 80",
         "@X07" + repeat(80, 'x') + "A\rB",
         format_pcboard,
         {{1, 0, {'A', 0x07}}, {1, 1, {'B', 0x07}}}},
        {"Avatar: attribute, blink, runs, moves and erase",
         "\x16\x01\x1e"
         "A\x16\x02"
         "B\x19"
         "C\x03\x16\x08\x03\x05"
         "D\x16\x03\x16\x05"
         "E\x16\x07"s,
         format_avatar,
         {{0, 0, {'A', 0x1E}},
          {0, 1, {'B', 0x9E}},
          {0, 2, {'C', 0x9E}},
          {0, 4, {'C', 0x9E}},
          {2, 4, {'D', 0x9E}},
          {1, 4, {'E', 0x9E}},
          {1, 5, {' ', 0x9E}},
          {1, 79, {' ', 0x9E}}}},
        {"Avatar: ^L clears and sets cyan",
         "old\x16\x01\x4f\x0c"
         "A\r\n"
         "B\x16\x01\x07"s,
         format_avatar,
         {{0, 0, {'A', 0x03}}, {0, 1, {' ', 0x07}}, {1, 0, {'B', 0x03}}}},
        {"TundraDraw: colours as the nearest of 16, a position, and no command drawn",
         tundra + "\x06"
                  "A\0\xaa\0\0\0\0\0\xaa"
                  "B\x01\0\0\0\x02\0\0\0\x05"
                  "C\x02\x04\0\xff\xff\xff"
                  "\x04"
                  "D\0\x55\x55\x55"s,
         format_tundra,
         {{0, 0, {'A', 0x14}},
          {0, 1, {'B', 0x14}},
          {2, 5, {'C', 0x14}},
          {2, 6, {'D', 0x8F}},
          {2, 7, {' ', 0x07}}}},
        {"TundraDraw: plain characters start black on black",
         tundra + "AB\n",
         format_tundra,
         {{0, 0, {'A', 0x00}}, {0, 2, {'\n', 0x00}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        EXPECT_EQ(guess_layout(bytes, 80), c.format);
        ArtImage image;
        SauceInfo sauce;
        std::string error;
        // A failure here leaves the whole test, later cases included, since the cells of an unread
        // image would mean nothing.
        ASSERT_TRUE(read_art(*find_layout(c.format), bytes, 80, image, sauce, error)) << error;
        for (const Expected& e : c.cells)
            EXPECT_EQ(as_int(image.at(e.row, e.col)), as_int(e.cell))
                << "row " << e.row << " column " << e.col;
    }
}

TEST(ArtLayoutsTest, BrokenFilesAreRefusedWithAReason) {
    using namespace std::string_literals;
    const struct {
        std::string bytes;
        FileFormat format;
        const char* error;
    } cases[] = {
        {"@X1ZA", format_pcboard, "Not a valid PCBoard file: \"@X\" without two hex digits"},
        {tundra + "A\x06"
                  "B\0\0\0",
         format_tundra, "Not a valid TundraDraw file: it ends inside a command"},
        {tundra.substr(0, 5), format_tundra, "Not a valid TundraDraw file: no TUNDRA24 header"},
        {"\x01" + repeat(100, '\0'), format_adf, "Not a valid Artworx file: it ends before its cells"},
        {"\x04"
         "1.4" +
             repeat(100, '\0'),
         format_idf, "Not a valid iCE Draw file: it is shorter than its header, font and palette"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        const std::vector<uint8_t> bytes(c.bytes.begin(), c.bytes.end());
        ArtImage image;
        SauceInfo sauce;
        std::string error;
        // The layout is named outright instead of guessed, so each reader has to find the damage
        // itself.
        EXPECT_FALSE(read_art(*find_layout(c.format), bytes, 80, image, sauce, error));
        EXPECT_EQ(error, c.error);
    }
}

// Files that were read as something else before stay so: BIN with Avatar's and
// PCBoard's bytes among its cells, and text with a stray "@X".
TEST(ArtLayoutsTest, GuessKeepsWhatItReadBefore) {
    std::string bin;
    // These are 2400 cells, 30 whole rows, whose characters are Avatar's 16h and 19h with
    // attributes from 1 to 9.
    for (int i = 0; i < 80 * 30; ++i)
        bin += {static_cast<char>(i % 7 ? 0x16 : 0x19), static_cast<char>(i % 9 + 1)};
    const std::vector<uint8_t> binary(bin.begin(), bin.end());
    EXPECT_EQ(guess_layout(binary, 80), format_bin);
    // Binary text of whole rows whose first bytes look like an Artworx header.
    std::string ega_like = "\x01\x07";
    // The first cell is already there, hence the minus one: 3200 cells make 6400 bytes, more than
    // the 4289 that come before an Artworx file's cells, so length alone does not rule that format
    // out.
    for (int i = 0; i < 80 * 40 - 1; ++i) ega_like += " \x07";
    EXPECT_EQ(guess_layout(std::vector<uint8_t>(ega_like.begin(), ega_like.end()), 80), format_bin);
    // "@X12" is a complete PCBoard colour code, yet the escape sequence has to decide.
    const std::string ansi = "\x1b[31mmail me @XYZ or @X12\r\n";
    EXPECT_EQ(guess_layout(std::vector<uint8_t>(ansi.begin(), ansi.end()), 80), format_ansi_art);
}

}  // namespace
